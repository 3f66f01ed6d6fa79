#include "ui/Resources.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <mutex>

// The pictures are compiled into this static library; the linker would
// drop their registration unless something refers to it.
static void RegisterPictures() {
  Q_INIT_RESOURCE(ui);
}

namespace pelto::ui {

namespace {

constexpr int kStatusCount = 11;
constexpr int kExplorerCount = 2;

QString PicturePath(TImageSet set, int index) {
  return set == TImageSet::Status ? TResources::StatusPicture(index)
                                  : QStringLiteral(":/pelto/icons/explorer-%1.svg").arg(index);
}

QPixmap Render(const QString& path, int size, double ratio) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer svg(path);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, size, size));
  p.end();
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

void InitResources() {
  static std::once_flag once;
  std::call_once(once, RegisterPictures);
}

TImageList::TImageList(TImageSet set, int size, double ratio) : size_(size) {
  InitResources();
  const int count = set == TImageSet::Status ? kStatusCount : kExplorerCount;
  for (int i = 0; i < count; ++i) pixmaps_.push_back(Render(PicturePath(set, i), size, ratio));
}

const QPixmap& TImageList::Pixmap(int index) const {
  static const QPixmap kNone;
  return index >= 0 && index < Count() ? pixmaps_[static_cast<size_t>(index)] : kNone;
}

TResources::TResources(const TScreenScale& scale)
    : ilFiles(TImageSet::Status, 16, scale.Ratio()),
      ilFilesHDPI(TImageSet::Status, 32, scale.Ratio()),
      ilExplorer(TImageSet::Explorer, 16, scale.Ratio()),
      ilExplorerHDPI(TImageSet::Explorer, 32, scale.Ratio()),
      largeImages_(scale.LargeImages()) {}

QIcon TResources::AppIcon() {
  InitResources();
  return QIcon(QStringLiteral(":/pelto/icons/pelto.svg"));
}

QString TResources::StatusPicture(int index) {
  return QStringLiteral(":/pelto/icons/status-%1.svg").arg(index);
}

TResources& Resources() {
  static TResources resources(ScreenScale());
  return resources;
}

}  // namespace pelto::ui
