/*
 * Holds the commit rows by value in a four-column table model and paints each cell by hand. The
 * delegate fetches rows from the model by index instead of through data(), and sizes each row from
 * its Lines field, so ChangeRow must make the view measure the row again. PaintCell is static and
 * draws one column of one row, filling the background separately for each cell.
 */
#include "ui/HistoryListBox.h"

#include <QPainter>
#include <QWidget>

#include "ui/ChangeListDelegate.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

void THistoryListModel::Fill(std::vector<THistoryCommitRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void THistoryListModel::ChangeRow(int index, THistoryCommitRow row) {
  if (index < 0 || index >= Count()) return;
  rows_[static_cast<std::size_t>(index)] = std::move(row);
  // dataChanged covers every column of the row, from cRevision through cComment.
  emit dataChanged(this->index(index, 0), this->index(index, cCount - 1));
  // The comment's lines may differ: the view measures the row again.
  emit layoutChanged();
}

const THistoryCommitRow* THistoryListModel::Row(int index) const {
  return index >= 0 && index < Count() ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

int THistoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int THistoryListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cCount;
}

QVariant THistoryListModel::data(const QModelIndex& index, int role) const {
  const THistoryCommitRow* row = index.isValid() ? Row(index.row()) : nullptr;
  // Only display and accessible text are served, and any column past cUser reads as the comment.
  if (!row || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  switch (index.column()) {
    case cRevision:
      return QString::number(row->Version);
    case cDate:
      return QString::fromLatin1(row->Date);
    case cUser:
      return DecodeBytes(row->UserName);
    default:
      return DecodeBytes(row->Comment);
  }
}

QVariant THistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const titles[] = {"Revision", "Date", "User", "Comment"};
  // A section outside the four columns gets no title.
  return section >= 0 && section < cCount ? QString::fromLatin1(titles[section]) : QVariant();
}

QSize THistoryListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const auto* model = qobject_cast<const THistoryListModel*>(index.model());
  const THistoryCommitRow* row = model ? model->Row(index.row()) : nullptr;
  // The height is the row's line count times kLineHeight, so a three-line comment gives 60 pixels.
  // A missing row counts as one line, and 60 is also the fallback width.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 60,
               (row ? row->Lines : 1) * kLineHeight);
}

void THistoryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const auto* model = qobject_cast<const THistoryListModel*>(index.model());
  const THistoryCommitRow* row = model ? model->Row(index.row()) : nullptr;
  if (!row) return;
  PaintCell(*painter, option.rect, option.font, *row, index.column(), index.row(),
            option.state.testFlag(QStyle::State_Selected),
            option.widget && option.widget->hasFocus());
}

void THistoryListDelegate::PaintCell(QPainter& p, const QRect& rect, const QFont& font,
                                     const THistoryCommitRow& row, int column, int rowIndex,
                                     bool selected, bool listFocused) {
  p.save();
  p.setClipRect(rect);
  // Each cell fills only its own part of the row; the background matches across columns because
  // every cell gets the same row index and flags.
  p.fillRect(rect, selected ? (listFocused ? colors::kSelectedFocused : colors::kSelectedUnfocused)
                            : (rowIndex % 2 == 0 ? colors::kEvenRow : colors::kOddRow));
  p.setPen(Qt::black);
  // Text sits kCellMargin in from both sides, and the revision moves in a further kRevisionRight,
  // so it ends 7 pixels before rect's right edge.
  const QRect cell = rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
  switch (column) {
    case THistoryListModel::cRevision: {
      QFont bold = font;
      bold.setBold(true);
      p.setFont(bold);
      p.drawText(cell.adjusted(0, 0, -kRevisionRight, 0), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(row.Version));
      break;
    }
    case THistoryListModel::cDate:
    case THistoryListModel::cUser:
      p.setFont(font);
      // Date and user are centred vertically in the whole row, so in a row of several lines they
      // stand level with its middle.
      p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 column == THistoryListModel::cDate ? QString::fromLatin1(row.Date)
                                                    : DecodeBytes(row.UserName));
      break;
    default: {
      p.setFont(font);
      const QFontMetricsF m(font, p.device());
      int i = 0;
      // Lines start 1 pixel below the top and lie kLineHeight apart, each placed by the font's
      // ascent: the third line's baseline is 41 pixels plus the ascent below the top.
      for (const std::string& line : CommentLines(row.Comment))
        p.drawText(QPointF(cell.left(), rect.top() + 1 + i++ * kLineHeight + m.ascent()),
                   DecodeBytes(line));
    }
  }
  p.restore();
}

}  // namespace pelto::ui
