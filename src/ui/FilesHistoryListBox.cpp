/*
 * Holds a commit's file rows by value in a list model and paints each row by hand. Fill resets the
 * whole model, ChangeRow replaces one row and signals only that row, and RemoveRow takes one row
 * out with the remove notifications; all three ignore an index outside the list. The delegate
 * reads rows straight from the model rather than through data(), which serves only display,
 * accessible and tool-tip text.
 */
#include "ui/FilesHistoryListBox.h"

#include <QPainter>
#include <QWidget>

#include "ui/ChangeListDelegate.h"
#include "ui/Resources.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

namespace {

// Any colour value not listed here is drawn in black.
QColor TextColor(THistoryTextColor color) {
  switch (color) {
    case THistoryTextColor::Red:
      return QColor(0xFF, 0x00, 0x00);
    case THistoryTextColor::Green:
      return QColor(0x00, 0x80, 0x00);
    case THistoryTextColor::Grey:
      return QColor(0x80, 0x80, 0x80);
    default:
      return Qt::black;
  }
}

}  // namespace

void TFilesHistoryModel::Fill(std::vector<THistoryFileRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TFilesHistoryModel::ChangeRow(int index, THistoryFileRow row) {
  if (index < 0 || index >= Count()) return;
  rows_[static_cast<std::size_t>(index)] = std::move(row);
  emit dataChanged(this->index(index), this->index(index));
}

void TFilesHistoryModel::RemoveRow(int index) {
  if (index < 0 || index >= Count()) return;
  beginRemoveRows(QModelIndex(), index, index);
  rows_.erase(rows_.begin() + index);
  endRemoveRows();
}

const THistoryFileRow* TFilesHistoryModel::Row(int index) const {
  return index >= 0 && index < Count() ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

int TFilesHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant TFilesHistoryModel::data(const QModelIndex& index, int role) const {
  const THistoryFileRow* row = index.isValid() ? Row(index.row()) : nullptr;
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return DecodeBytes(row->Name);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
      // The name and annotation bytes are joined before decoding, and a row marked Inherited gets
      // a note appended after them.
      return DecodeBytes(row->Name + row->Annotation) +
             (row->Inherited ? QStringLiteral(" (unchanged here)") : QString());
    default:
      return {};
  }
}

TFilesHistoryDelegate::TFilesHistoryDelegate(const TImageList& images, QObject* parent)
    : QStyledItemDelegate(parent), images_(images) {}

QSize TFilesHistoryDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
  // The width follows the view, with 100 as the fallback while the option has no width yet; every
  // row has the same height, which a view with uniform item sizes relies on.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, kRowHeight);
}

void TFilesHistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const auto* model = qobject_cast<const TFilesHistoryModel*>(index.model());
  const THistoryFileRow* row = model ? model->Row(index.row()) : nullptr;
  if (!row) return;
  // The focus rectangle is drawn only for the current row, and only while the list itself has
  // focus.
  const bool listFocused = option.widget && option.widget->hasFocus();
  PaintRow(*painter, option.rect, option.font, *row, index.row(),
           option.state.testFlag(QStyle::State_Selected), listFocused,
           listFocused && option.state.testFlag(QStyle::State_HasFocus));
}

void TFilesHistoryDelegate::PaintRow(QPainter& p, const QRect& rect, const QFont& font,
                                     const THistoryFileRow& row, int rowIndex, bool selected,
                                     bool listFocused, bool hasFocusRect) const {
  p.save();
  // Clipping keeps a long name from spilling into the next row; save and restore undo the clip,
  // pen and font afterwards.
  p.setClipRect(rect);
  p.fillRect(rect, selected ? (listFocused ? colors::kSelectedFocused : colors::kSelectedUnfocused)
                            : (rowIndex % 2 == 0 ? colors::kEvenRow : colors::kOddRow));
  // The picture at the resolution of the surface, centred in the row.
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The pixmap is fetched for the surface's pixel ratio and placed half the spare height down, so
  // an image 16 pixels tall in an 18-pixel row starts 1 pixel below the top.
  const QPixmap& icon = images_.Pixmap(row.Picture, ratio);
  if (!icon.isNull())
    p.drawPixmap(QPointF(rect.left() + TChangeListDelegate::kImageLeft,
                         rect.top() + (rect.height() - images_.Size()) / 2.0),
                 icon);

  QFont bold = font;
  bold.setBold(true);
  const QFontMetricsF normalMetrics(font, p.device());
  const QFontMetricsF boldMetrics(bold, p.device());
  const double top = rect.top() + TChangeListDelegate::kTextTop;
  double x = rect.left() + TChangeListDelegate::kTextLeft;
  // Each piece is drawn on the shared baseline and moves x on by its own width, so the pieces
  // follow one another along the line.
  auto draw = [&](const QString& text, const QFont& f, const QFontMetricsF& m) {
    p.setFont(f);
    p.drawText(QPointF(x, top + m.ascent()), text);
    x += m.horizontalAdvance(text);
  };
  p.setPen(TextColor(row.Color));
  const std::string_view name = row.Name;
  // NamePart counts the trailing bytes drawn in bold: with name "src/a.cpp" and NamePart 5, "src/"
  // is normal and "a.cpp" bold. A count at least as long as the name makes the whole name bold.
  if (row.NamePart >= name.size()) {
    draw(DecodeBytes(name), bold, boldMetrics);
  } else {
    draw(DecodeBytes(name.substr(0, name.size() - row.NamePart)), font, normalMetrics);
    x += 1;
    draw(DecodeBytes(name.substr(name.size() - row.NamePart)), bold, boldMetrics);
  }
  if (!row.Annotation.empty()) {
    // A space's width separates the annotation, whose pen changes when the row is selected.
    x += normalMetrics.horizontalAdvance(QLatin1Char(' '));
    p.setPen(selected ? colors::kAnnotationSelected : colors::kAnnotation);
    draw(DecodeBytes(row.Annotation), font, normalMetrics);
  }
  if (hasFocusRect) DrawFocusRect(p, rect);
  p.restore();
}

}  // namespace pelto::ui
