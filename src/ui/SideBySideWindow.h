#pragma once
// The side-by-side comparison window: the older file on the left, the
// newer on the right, each under its title bar, aligned row by row.
// Deleted lines stand opposite a tinted empty row, added lines likewise,
// and a changed pair shows which characters changed. Everything it decides
// is TSideBySideState's (workspace/SideBySideState.h); this file wires
// widgets to it.
//
// It opens at once and fills when the rows are built, off the window's
// thread through its runner (progress and Cancel in its status bar);
// closing it while they are built stops the work. Both columns share one
// current row and one scroll position: the arrows, Page Up/Down, Home/End,
// a click and the wheel (six rows a notch) move both. F7 and Shift+F7 go
// to the next and previous change; Escape closes.

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <array>
#include <memory>

#include "workspace/SideBySideState.h"

class QAction;
class QLabel;
class QStatusBar;

namespace pelto::ui {

class IPrompts;
class TGuard;
class TWindowRunner;
class TfrmFilesComparer;

// One column's rows as a list model: the list's selection and
// accessibility work on it; drawing reads the state directly.
class TSideRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  TSideRowsModel(const TfrmFilesComparer& window, TSide side) : window_(window), side_(side) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const TfrmFilesComparer& window_;
  TSide side_;
};

// One column: the keys that move rows and the wheel go to the window, which
// moves both columns; everything else is the list's.
class TSideList : public QListView {
  Q_OBJECT

 public:
  TSideList(TSide side, QWidget* parent);
  TSide Side() const { return side_; }
  void keyboardSearch(const QString&) override {}  // typing does not jump

 signals:
  void MoveKey(int move);  // a TSideBySideState::TMove
  void Wheel(int delta);
  void PageChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TSide side_;
};

class TfrmFilesComparer : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 18;
  static constexpr int kTitleHeight = 17;

  // Shows `comparison`; failures are told through `prompts`.
  TfrmFilesComparer(QWidget* parent, IPrompts& prompts, const TComparison& comparison);
  ~TfrmFilesComparer() override;

  // What the window holds, for its drawing and for tests.
  const TSideBySideState& State() const { return state_; }
  bool Busy() const;
  int GutterWidth() const { return gutterWidth_; }
  TSideList& List(TSide side) const { return *lists_[Index(side)]; }
  QLabel& Title(TSide side) const { return *titles_[Index(side)]; }
  QAction& Action(TSideBySideAction a) const { return *actions_[static_cast<std::size_t>(a)]; }
  // The line under the columns: the changes, or why there are no rows.
  QString Summary() const;
  // Row `row` of one column as shown (decoded, tabs expanded); empty for a
  // placeholder.
  QString RowText(TSide side, int row) const;

  // Draws row `row` of one column into `rect` of its list (the current
  // row is the selected one).
  void PaintRow(TSide side, QPainter& p, const QRect& rect, int row, bool listFocused) const;
  // The width a column's rows take: the gutter, the widest line and a
  // margin.
  int ContentWidth(TSide side) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static std::size_t Index(TSide side) { return side == TSide::Left ? 0 : 1; }

  void Load();
  void Loaded(std::exception_ptr error);
  void ReportError(std::exception_ptr error);
  // Shows the state: the current and top row in both columns, the enabled
  // actions and the summary.
  void Apply();
  void Do(TSideBySideAction action);

  IPrompts& prompts_;
  std::unique_ptr<TGuard> guard_;
  TSideBySideState state_;
  std::array<TSideList*, 2> lists_{};
  std::array<QLabel*, 2> titles_{};
  std::array<std::unique_ptr<TSideRowsModel>, 2> models_;
  std::unique_ptr<QAbstractItemDelegate> delegate_;
  std::array<QAction*, static_cast<std::size_t>(TSideBySideAction::Count)> actions_{};
  QStatusBar* status_ = nullptr;
  QLabel* summary_ = nullptr;
  std::unique_ptr<TWindowRunner> runner_;
  QString failure_;        // why there are no rows
  int gutterWidth_ = 0;    // 0 until the rows are in
  bool applying_ = false;  // the lists' signals while Apply sets them are its own
  bool started_ = false;
};

}  // namespace pelto::ui
