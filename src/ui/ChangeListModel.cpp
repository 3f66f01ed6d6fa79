/*
 * Presents a vector of TListItemData pointers as a flat Qt list model: Fill replaces them all,
 * RemoveRow drops one with Qt's removal notices, and data gives each row as its name, a status
 * text, or a raw pointer for the delegate.
 */
#include "ui/ChangeListModel.h"

#include "ui/TextDecode.h"

namespace pelto::ui {

void TChangeListModel::Fill(std::vector<TListItemData*> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TChangeListModel::RemoveRow(int index) {
  // An index outside the rows is ignored without any notice to views.
  if (index < 0 || index >= Count()) return;
  beginRemoveRows(QModelIndex(), index, index);
  rows_.erase(rows_.begin() + index);
  endRemoveRows();
}

TListItemData* TChangeListModel::Row(int index) const {
  // Any index outside the rows yields null, which data and the delegate both check.
  return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)] : nullptr;
}

int TChangeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant TChangeListModel::data(const QModelIndex& index, int role) const {
  const TListItemData* row = index.isValid() ? Row(index.row()) : nullptr;
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Typing a name's first letters finds the row.
      return DecodeBytes(LookOf(*row).Name);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
      return RowText(*row);
    case RowRole:
      // The const is cast away only to fit QVariant's void pointer; the delegate reads the row
      // through a const pointer.
      return QVariant::fromValue(static_cast<void*>(const_cast<TListItemData*>(row)));
    default:
      return {};
  }
}

QString TChangeListModel::RowText(const TListItemData& row) {
  const TRowLook look = LookOf(row);
  // The status, a colon and space, the name, then the annotation: status "Modified" and name
  // "a.txt" give "Modified: a.txt".
  return QString::fromLatin1(look.Status) + QStringLiteral(": ") + DecodeBytes(look.Name) +
         DecodeBytes(look.Annotation);
}

}  // namespace pelto::ui
