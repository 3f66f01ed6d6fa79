#pragma once
// The shelves window: the shelves of the open working copy, newest first,
// with number, date, file count and comment, and under them the files of
// the one the user is on. Apply (Enter) brings it back, Drop (Delete)
// removes it after a question, Escape closes. Applying runs on the
// window's runner (progress and Cancel in its status bar); the workspace
// then rescans, so the main window's lists follow. Everything it decides
// is TShelvesState's (workspace/ShelvesState.h); this file wires widgets
// to it.

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QStyledItemDelegate>
#include <array>
#include <memory>
#include <string>

#include "workspace/ShelvesState.h"

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;

namespace pelto::ui {

class IPrompts;
class TGuard;
class TWindowRunner;

// The shelves as a list model; its display text is the row's texts in one
// line, for accessibility and tests.
class TShelvesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TShelvesModel(const TShelvesState& state) : state_(state) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const TShelvesState& state_;
};

// A shelf's row: its number in bold, the date, the file count and the
// comment's first line in columns; selected rows light blue.
class TShelvesDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kNumberLeft = 6;
  static constexpr int kDateLeft = 44;
  static constexpr int kFilesLeft = 190;
  static constexpr int kCommentLeft = 262;

  TShelvesDelegate(const TShelvesState& state, QObject* parent)
      : QStyledItemDelegate(parent), state_(state) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void PaintRow(QPainter& p, const QRect& rect, const QFont& font, int row, bool selected,
                bool hasFocusRect) const;

 private:
  const TShelvesState& state_;
};

// The files of the shelf the user is on, one line each.
class TShelfFilesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void SetLines(std::vector<std::string> lines);

 private:
  std::vector<std::string> lines_;
};

class TfrmShelves : public QDialog {
  Q_OBJECT

 public:
  TfrmShelves(QWidget* parent, IPrompts& prompts, TShelvesState& state);
  ~TfrmShelves() override;

  const TShelvesState& State() const { return state_; }
  // The row the user is on; -1 for none.
  int Current() const;
  void SetCurrent(int row);
  bool Busy() const;

  QListView& List() const { return *list_; }
  QListView& FilesList() const { return *files_; }
  QLabel& LastDoneLabel() const { return *lastDone_; }
  QPushButton& Button(TShelvesAction a) const { return *buttons_[static_cast<std::size_t>(a)]; }
  QAction& Action(TShelvesAction a) const { return *actions_[static_cast<std::size_t>(a)]; }
  const TShelvesDelegate& Delegate() const { return *delegate_; }

  // Escape: closes unless work runs (it is asked to stop then).
  void reject() override;

 private:
  void Do(TShelvesAction action);
  void Apply(int row, bool force);
  // Shows the shelves again, on shelf `id` when it is still there.
  void ShowShelves(int id);
  // The files list and the enabled actions after a change of the row.
  void Update();
  void ReportError(std::exception_ptr error);

  IPrompts& prompts_;
  std::unique_ptr<TGuard> guard_;
  TShelvesState& state_;
  QListView* list_ = nullptr;
  QListView* files_ = nullptr;
  QLabel* lastDone_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  std::unique_ptr<TShelvesModel> model_;
  std::unique_ptr<TShelvesDelegate> delegate_;
  std::unique_ptr<TShelfFilesModel> filesModel_;
  std::array<QAction*, static_cast<std::size_t>(TShelvesAction::Count)> actions_{};
  std::array<QPushButton*, static_cast<std::size_t>(TShelvesAction::Count)> buttons_{};
  // Declared last: it stops its worker before anything the work uses goes.
  std::unique_ptr<TWindowRunner> runner_;
};

}  // namespace pelto::ui
