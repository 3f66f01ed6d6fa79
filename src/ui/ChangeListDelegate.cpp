/*
 * Paints change-list rows by hand: a background, the status picture, the name split into a normal
 * leading part and a bold trailing part, an optional annotation, and a dotted focus rectangle.
 * paint takes the row's TListItemData pointer from the model's RowRole and passes it to PaintRow,
 * which gets the picture, name and annotation from LookOf.
 */
#include "ui/ChangeListDelegate.h"

#include <QPainter>
#include <QWidget>

#include "ui/ChangeListModel.h"
#include "ui/Resources.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

void DrawFocusRect(QPainter& p, const QRect& rect) {
  p.save();
  QPen pen(Qt::black, 1, Qt::DotLine);
  pen.setCosmetic(true);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel past the right and bottom edges, so shrinking by one keeps the
  // frame inside the row.
  p.drawRect(rect.adjusted(0, 0, -1, -1));
  p.restore();
}

TChangeListDelegate::TChangeListDelegate(const TImageList& images, QObject* parent)
    : QStyledItemDelegate(parent), images_(images) {}

QSize TChangeListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& /*index*/) const {
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, kRowHeight);
}

void TChangeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The model hands the row over as a raw pointer under RowRole; an index without one paints
  // nothing.
  const auto* row =
      static_cast<const TListItemData*>(index.data(TChangeListModel::RowRole).value<void*>());
  if (!row) return;
  const bool listFocused = option.widget && option.widget->hasFocus();
  PaintRow(*painter, option.rect, option.font, *row, index.row(),
           option.state.testFlag(QStyle::State_Selected), listFocused,
           listFocused && option.state.testFlag(QStyle::State_HasFocus));
}

void TChangeListDelegate::PaintRow(QPainter& p, const QRect& rect, const QFont& font,
                                   const TListItemData& row, int rowIndex, bool selected,
                                   bool listFocused, bool hasFocusRect) const {
  p.save();
  p.setClipRect(rect);
  // A selected row is light blue while the list has the focus and pale grey otherwise; the other
  // rows alternate white and near-white by index.
  const QColor background =
      selected ? (listFocused ? colors::kSelectedFocused : colors::kSelectedUnfocused)
               : (rowIndex % 2 == 0 ? colors::kEvenRow : colors::kOddRow);
  p.fillRect(rect, background);

  const TRowLook look = LookOf(row);
  // The picture at the resolution of the surface, centred in the row.
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QPixmap& icon = images_.Pixmap(look.Picture, ratio);
  if (!icon.isNull())
    p.drawPixmap(
        QPointF(rect.left() + kImageLeft, rect.top() + (rect.height() - images_.Size()) / 2.0),
        icon);

  QFont bold = font;
  bold.setBold(true);
  const QFontMetricsF normalMetrics(font, p.device());
  const QFontMetricsF boldMetrics(bold, p.device());
  const std::string_view name = look.Name;
  const std::size_t namePart = look.NamePart;
  const double top = rect.top() + kTextTop;
  double x = rect.left() + kTextLeft;
  p.setPen(Qt::black);
  auto draw = [&](const QString& text, const QFont& f, const QFontMetricsF& m) {
    p.setFont(f);
    p.drawText(QPointF(x, top + m.ascent()), text);
    x += m.horizontalAdvance(text);
  };
  // NamePart counts the name's trailing bytes drawn bold; if it covers the whole name, all of it
  // is bold.
  if (namePart >= name.size()) {
    draw(DecodeBytes(name), bold, boldMetrics);
  } else {
    // With name "src\main.c" and NamePart 6, "src\" is drawn normal, then after a one-pixel gap
    // "main.c" is drawn bold.
    draw(DecodeBytes(name.substr(0, name.size() - namePart)), font, normalMetrics);
    x += 1;
    draw(DecodeBytes(name.substr(name.size() - namePart)), bold, boldMetrics);
  }
  if (!look.Annotation.empty()) {
    // The annotation follows one space's width along, greyer when the row is not selected.
    x += normalMetrics.horizontalAdvance(QLatin1Char(' '));
    p.setPen(selected ? colors::kAnnotationSelected : colors::kAnnotation);
    draw(DecodeBytes(look.Annotation), font, normalMetrics);
  }
  if (hasFocusRect) DrawFocusRect(p, rect);
  p.restore();
}

}  // namespace pelto::ui
