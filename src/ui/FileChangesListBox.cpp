#include "ui/FileChangesListBox.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/ChangeListDelegate.h"
#include "ui/Fonts.h"

namespace pelto::ui {

TFileChangesListBox::TFileChangesListBox(const TImageList& images, QWidget* parent)
    : QListView(parent), delegate_(std::make_unique<TChangeListDelegate>(images, this)) {
  setModel(&model_);
  setItemDelegate(delegate_.get());
  setFont(FixedFont());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit SelectionChanged(); });
  // A click on the row that is already current changes nothing in the
  // selection model, yet counts as a click.
  connect(this, &QAbstractItemView::clicked, this, [this] { emit Clicked(); });
}

TFileChangesListBox::~TFileChangesListBox() {
  // The view must let go of the delegate before it goes.
  setItemDelegate(nullptr);
}

void TFileChangesListBox::Fill(std::vector<TListItemData*> rows) {
  settingFromCode_ = true;
  model_.Fill(std::move(rows));
  settingFromCode_ = false;
  emit SelectionChanged();
}

int TFileChangesListBox::ItemIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TFileChangesListBox::SetItemIndex(int index) {
  settingFromCode_ = true;
  const QModelIndex target = index >= 0 ? model_.index(index) : QModelIndex();
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
  settingFromCode_ = false;
}

void TFileChangesListBox::Select(int index) {
  if (index < 0 || index >= Count()) return;
  selectionModel()->select(model_.index(index), QItemSelectionModel::Select);
}

std::vector<int> TFileChangesListBox::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::vector<TListItemData*> TFileChangesListBox::SelectedRows() const {
  std::vector<TListItemData*> rows;
  for (int i : SelectedIndexes())
    if (TListItemData* row = model_.Row(i)) rows.push_back(row);
  return rows;
}

int TFileChangesListBox::SelectedCount() const {
  int n = 0;
  for (const QItemSelectionRange& range : selectionModel()->selection()) n += range.height();
  return n;
}

void TFileChangesListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  // A change by keyboard (or by a click) counts as a click; one made by
  // code does not. A mouse press reports through `clicked` on release.
  if (!settingFromCode_ && current.isValid() &&
      !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
    emit Clicked();
}

void TFileChangesListBox::RemoveRows(std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  settingFromCode_ = true;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) model_.RemoveRow(*it);
  settingFromCode_ = false;
  emit SelectionChanged();
}

void TFileChangesListBox::contextMenuEvent(QContextMenuEvent* event) {
  emit PopupRequested();
  if (popup_) popup_->exec(event->globalPos());
  event->accept();
}

void TFileChangesListBox::RightButtonSelect(const QPoint& pos) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // A position below the last row counts as no row.
  const QModelIndex hit = indexAt(pos);
  QItemSelectionModel& selection = *selectionModel();
  setUpdatesEnabled(false);
  settingFromCode_ = true;
  if (hit.isValid()) {
    if (!selection.hasSelection()) {
      if (currentIndex() != hit) selection.setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
      selection.select(hit, QItemSelectionModel::Select);
    } else if (currentIndex() != hit) {
      selection.clearSelection();
      selection.setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
      selection.select(hit, QItemSelectionModel::Select);
    }
  } else {
    selection.clearSelection();
  }
  settingFromCode_ = false;
  setUpdatesEnabled(true);
  // The row the menu is for is shown as a click would show it.
  if (hit.isValid()) emit Clicked();
}

void TFileChangesListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The pop-up menu follows (contextMenuEvent) on this selection; the
    // view's own right-button handling would change it again.
    RightButtonSelect(event->position().toPoint());
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
}

void TFileChangesListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void TFileChangesListBox::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 opens the pop-up menu as the menu key does.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    const QModelIndex current = currentIndex();
    const QRect r = current.isValid() ? visualRect(current) : QRect();
    const QPoint pos = r.isValid() ? r.center() : QPoint(0, 0);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, viewport()->mapToGlobal(pos));
    contextMenuEvent(&menu);
    return;
  }
  // Enter does what a double-click does on the current row.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
    emit DoubleClicked();
    return;
  }
  QListView::keyPressEvent(event);
}

void TFileChangesListBox::SetEmptyText(const QString& text) {
  if (text == emptyText_) return;
  emptyText_ = text;
  viewport()->update();
}

void TFileChangesListBox::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (Count() > 0 || emptyText_.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   emptyText_);
}

void TFileChangesListBox::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  viewport()->update();  // the selection changes colour with the focus
}

void TFileChangesListBox::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

}  // namespace pelto::ui
