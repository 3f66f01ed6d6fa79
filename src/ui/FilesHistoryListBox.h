#pragma once
// The files of one commit in the history window: a list model over the
// history state's file rows (values, so the list holds nothing of the
// engine) and the delegate that draws a row: background by selection,
// focus and parity, the status picture, the folder part of the name in
// normal type and the name in bold, in the record's colour (grey for a
// record whose content an earlier commit stored), and the rename
// annotation. Sizes are logical pixels at 96 dpi.

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "workspace/HistoryState.h"

namespace pelto::ui {

class TImageList;

class TFilesHistoryModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void Fill(std::vector<THistoryFileRow> rows);
  // Row `index` changed, or left.
  void ChangeRow(int index, THistoryFileRow row);
  void RemoveRow(int index);
  int Count() const { return static_cast<int>(rows_.size()); }
  // The row at `index`; null outside the list.
  const THistoryFileRow* Row(int index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<THistoryFileRow> rows_;
};

class TFilesHistoryDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 18;

  TFilesHistoryDelegate(const TImageList& images, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void PaintRow(QPainter& p, const QRect& rect, const QFont& font, const THistoryFileRow& row,
                int rowIndex, bool selected, bool listFocused, bool hasFocusRect) const;

 private:
  const TImageList& images_;
};

}  // namespace pelto::ui
