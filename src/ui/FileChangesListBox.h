#pragma once
// A change list: the unstaged or the staged rows of the workspace, drawn
// by TChangeListDelegate, several rows selectable. No widget per row and
// rows of one height, so that tens of thousands of rows fill and scroll at
// once.
//
// The "item index" is the row holding the caret (the current row), which
// may or may not be selected. A click on a row (with either button), and
// any change of the current row by keyboard, is reported as Clicked;
// setting the item index from code is not.

#include <QListView>
#include <QMenu>
#include <memory>
#include <vector>

#include "ui/ChangeListModel.h"

namespace pelto::ui {

class TImageList;
class TChangeListDelegate;

class TFileChangesListBox : public QListView {
  Q_OBJECT

 public:
  TFileChangesListBox(const TImageList& images, QWidget* parent = nullptr);
  ~TFileChangesListBox() override;

  TChangeListModel& Model() { return model_; }
  const TChangeListModel& Model() const { return model_; }
  const TChangeListDelegate& Delegate() const { return *delegate_; }

  // Shows `rows`; the selection and the item index are cleared.
  void Fill(std::vector<TListItemData*> rows);
  void Clear() { Fill({}); }
  int Count() const { return model_.Count(); }

  int ItemIndex() const;
  // Moves the caret to `index` without selecting (-1: no current row);
  // not reported as a click.
  void SetItemIndex(int index);
  // Selects the row at `index` (the others stay as they are).
  void Select(int index);
  // The selected rows in list order.
  std::vector<int> SelectedIndexes() const;
  std::vector<TListItemData*> SelectedRows() const;
  int SelectedCount() const;
  // The row at the item index; null when there is none.
  TListItemData* CurrentRow() const { return model_.Row(ItemIndex()); }
  // Takes the rows at `indexes` out of the list at once, the others
  // keeping their order, selection and place.
  void RemoveRows(std::vector<int> indexes);

  // What the list shows while it holds no rows; empty shows nothing.
  void SetEmptyText(const QString& text);
  const QString& EmptyText() const { return emptyText_; }

  // The pop-up menu the right mouse button and the menu keys open.
  void SetPopupMenu(QMenu* menu) { popup_ = menu; }

 signals:
  void Clicked();
  void DoubleClicked();
  void SelectionChanged();
  // Just before the pop-up menu opens.
  void PopupRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The right mouse button chooses the rows the pop-up menu acts on.
  void RightButtonSelect(const QPoint& pos);

  TChangeListModel model_;
  std::unique_ptr<TChangeListDelegate> delegate_;
  bool settingFromCode_ = false;
  QMenu* popup_ = nullptr;
  QString emptyText_;
};

}  // namespace pelto::ui
