#pragma once
// The pictures the windows draw: the status pictures of the change lists
// and the file and folder pictures of the files browser, each as an image
// list of 16 and of 32 device pixels, and the program's icon. The pictures
// are SVG drawings rendered once per list at the list's size, so they are
// sharp at either.

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "ui/Scale.h"

namespace pelto::ui {

enum class TImageSet { Status, Explorer };

class TImageList {
 public:
  // `size`: the pictures' size in device pixels; `ratio`: device pixels per
  // logical pixel of the surfaces they are drawn on.
  TImageList(TImageSet set, int size, double ratio);

  int Count() const { return static_cast<int>(pixmaps_.size()); }
  int Size() const { return size_; }
  // The picture at `index`; an empty pixmap for an index outside the list.
  const QPixmap& Pixmap(int index) const;

 private:
  int size_;
  std::vector<QPixmap> pixmaps_;
};

// The program's image lists for one screen scale.
class TResources {
 public:
  explicit TResources(const TScreenScale& scale);

  TImageList ilFiles, ilFilesHDPI, ilExplorer, ilExplorerHDPI;
  // The status list and the file/folder list the windows use at this scale.
  const TImageList& Files() const { return largeImages_ ? ilFilesHDPI : ilFiles; }
  const TImageList& Explorer() const { return largeImages_ ? ilExplorerHDPI : ilExplorer; }

  // The program's icon (scalable).
  static QIcon AppIcon();
  // The resource path of the status picture `index` (0 to 10).
  static QString StatusPicture(int index);

 private:
  bool largeImages_;
};

// Registers the pictures compiled into the program; once, from any caller.
void InitResources();

// The resources for the whole run, created at start for ScreenScale().
TResources& Resources();

}  // namespace pelto::ui
