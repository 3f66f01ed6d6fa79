/*
 * Renders the SVG pictures compiled into the program into pixmaps on demand and caches them by
 * device pixel size. An image list knows its set and logical size. On the first request at a given
 * device size it renders every picture of the set, and it serves later requests at that size from
 * the cache. Registration of the pictures runs once, through InitResources, which the image lists
 * and the app icon call before using a path.
 */
#include "ui/Resources.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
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

// The picture at `path`, `device` pixels square, for a surface on which it
// is `size` logical pixels wide.
QPixmap Render(const QString& path, int size, int device) {
  QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer svg(path);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, device, device));
  p.end();
  QPixmap pixmap = QPixmap::fromImage(image);
  // The ratio makes the pixmap draw at size logical pixels: 32 device pixels at size 16 give 2.0.
  pixmap.setDevicePixelRatio(static_cast<double>(device) / size);
  return pixmap;
}

}  // namespace

void InitResources() {
  static std::once_flag once;
  std::call_once(once, RegisterPictures);
}

TImageList::TImageList(TImageSet set, int size)
    : set_(set), size_(size), count_(set == TImageSet::Status ? kStatusCount : kExplorerCount) {
  InitResources();
}

const QPixmap& TImageList::Pixmap(int index, double ratio) const {
  static const QPixmap kNone;
  if (index < 0 || index >= Count()) return kNone;
  // Ratios below 0.1 count as 0.1, and the result is at least 1 pixel: size 16 at ratio 1.25 gives
  // device 20.
  const int device = std::max(1, static_cast<int>(std::lround(size_ * std::max(ratio, 0.1))));
  std::vector<QPixmap>& pictures = rendered_[device];
  if (pictures.empty())
    for (int i = 0; i < count_; ++i)
      pictures.push_back(Render(PicturePath(set_, i), size_, device));
  return pictures[static_cast<size_t>(index)];
}

TResources::TResources() : ilFiles(TImageSet::Status), ilExplorer(TImageSet::Explorer) {}

QIcon TResources::AppIcon() {
  InitResources();
  return QIcon(QStringLiteral(":/pelto/icons/pelto.svg"));
}

QString TResources::StatusPicture(int index) {
  return QStringLiteral(":/pelto/icons/status-%1.svg").arg(index);
}

TResources& Resources() {
  static TResources resources;
  return resources;
}

}  // namespace pelto::ui
