#pragma once
// The commits of the history window: a table model over the history
// state's commit rows (values) with the four columns "Revision", "Date",
// "User" and "Comment", and the delegate that draws a cell: the background
// by selection, focus and parity, the revision in bold ending 5 pixels
// before the column's edge, date and user on one line, the comment's lines
// one under the other. A row is as many lines tall as its comment has.
// Sizes are logical pixels at 96 dpi.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "workspace/HistoryState.h"

namespace pelto::ui {

class THistoryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { cRevision, cDate, cUser, cComment, cCount };

  using QAbstractTableModel::QAbstractTableModel;

  void Fill(std::vector<THistoryCommitRow> rows);
  // Row `index` was edited: it is drawn, and measured, again.
  void ChangeRow(int index, THistoryCommitRow row);
  int Count() const { return static_cast<int>(rows_.size()); }
  const THistoryCommitRow* Row(int index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<THistoryCommitRow> rows_;
};

class THistoryListDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kLineHeight = 20;
  static constexpr int kCellMargin = 2;
  static constexpr int kRevisionRight = 5;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Paints cell `column` of `row` into `rect`, the row's extent in that column.
  static void PaintCell(QPainter& p, const QRect& rect, const QFont& font,
                        const THistoryCommitRow& row, int column, int rowIndex, bool selected,
                        bool listFocused);
};

}  // namespace pelto::ui
