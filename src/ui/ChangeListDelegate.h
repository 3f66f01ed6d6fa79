#pragma once
// How a change row is drawn: its background by selection, focus and row
// parity, the status picture, the folder part of the name in normal type
// and the name part in bold, the rename annotation in grey, and the focus
// rectangle. Sizes are logical pixels at 96 dpi.

#include <QColor>
#include <QStyledItemDelegate>

#include "workspace/Rows.h"

namespace pelto::ui {

class TImageList;

namespace colors {
inline const QColor kSelectedFocused{0x87, 0xCE, 0xFA};
inline const QColor kSelectedUnfocused{0xEF, 0xEF, 0xEF};
inline const QColor kEvenRow{0xFF, 0xFF, 0xFF};
inline const QColor kOddRow{0xFA, 0xFA, 0xFA};
inline const QColor kAnnotationSelected{0x80, 0x80, 0x80};
inline const QColor kAnnotation{0xC0, 0xC0, 0xC0};
}  // namespace colors

class TChangeListDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kImageLeft = 2;
  static constexpr int kTextLeft = 18;
  static constexpr int kTextTop = 2;

  TChangeListDelegate(const TImageList& images, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Paints one row into `rect` (the list's row rectangle).
  void PaintRow(QPainter& p, const QRect& rect, const QFont& font, const TListItemData& row,
                int rowIndex, bool selected, bool listFocused, bool hasFocusRect) const;

 private:
  const TImageList& images_;
};

// The dotted rectangle that marks the row holding the keyboard focus.
void DrawFocusRect(QPainter& p, const QRect& rect);

}  // namespace pelto::ui
