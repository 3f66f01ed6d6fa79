#pragma once
// The rows of one change list (unstaged or staged) as a list model. The
// rows belong to the workspace; the model only points at them, is emptied
// when the workspace is about to replace them and refilled once it has
// (the main window hears both, workspace/Listener.h).

#include <QAbstractListModel>
#include <vector>

#include "workspace/Rows.h"

namespace pelto::ui {

class TChangeListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The row's TListItemData, as a pointer.
  static constexpr int RowRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  // Shows `rows`, in their order.
  void Fill(std::vector<TListItemData*> rows);
  void Clear() { Fill({}); }
  // Takes out the row at `index`.
  void RemoveRow(int index);

  int Count() const { return static_cast<int>(rows_.size()); }
  // The row at `index`; null outside the list.
  TListItemData* Row(int index) const;
  const std::vector<TListItemData*>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The text of a row as a screen reader hears it: the status, the name
  // and the rename annotation.
  static QString RowText(const TListItemData& row);

 private:
  std::vector<TListItemData*> rows_;
};

}  // namespace pelto::ui
