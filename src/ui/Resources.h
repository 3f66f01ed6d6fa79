#pragma once
// The pictures the windows draw: the status pictures of the change lists
// and the file and folder pictures of the files browser, and the program's
// icon. The pictures are SVG drawings of 16 logical pixels, rendered at the
// device pixel ratio of the surface they are drawn on (32 device pixels at
// 192 dpi), once per ratio, so they are sharp on every screen.

#include <QIcon>
#include <QPixmap>
#include <map>
#include <vector>

namespace pelto::ui {

enum class TImageSet { Status, Explorer };

class TImageList {
 public:
  // `size`: the pictures' size in logical pixels.
  explicit TImageList(TImageSet set, int size = 16);

  int Count() const { return count_; }
  int Size() const { return size_; }
  // The picture at `index` for a surface of `ratio` device pixels per
  // logical pixel: Size() logical pixels wide, rendered at Size() * ratio
  // device pixels. An empty pixmap for an index outside the list.
  const QPixmap& Pixmap(int index, double ratio) const;

 private:
  TImageSet set_;
  int size_;
  int count_;
  // The pictures rendered so far, by their size in device pixels.
  mutable std::map<int, std::vector<QPixmap>> rendered_;
};

// The program's image lists.
class TResources {
 public:
  TResources();

  TImageList ilFiles, ilExplorer;
  // The status list and the file/folder list the windows use.
  const TImageList& Files() const { return ilFiles; }
  const TImageList& Explorer() const { return ilExplorer; }

  // The program's icon (scalable).
  static QIcon AppIcon();
  // The resource path of the status picture `index` (0 to 10).
  static QString StatusPicture(int index);
};

// Registers the pictures compiled into the program; once, from any caller.
void InitResources();

// The resources for the whole run.
TResources& Resources();

}  // namespace pelto::ui
