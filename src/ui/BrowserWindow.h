#pragma once
// The files browser: the folders and files of one committed version, one
// folder at a time, folders first in square brackets. A double-click (or
// Enter) enters a folder, ".." goes up. In pick mode it has OK and Cancel
// and yields the file or folder the user is on (the rename wizard picks so);
// otherwise Escape closes it. Everything it decides is TBrowserState's
// (workspace/BrowserState.h); this file wires widgets to it.

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "workspace/BrowserState.h"

class QAction;
class QLabel;
class QPushButton;
class QWidget;

namespace pelto::ui {

class IPrompts;
class TGuard;
class TImageList;

namespace colors {
inline const QColor kBrowserTitle{0x90, 0xEE, 0x90};
}  // namespace colors

// The rows of the folder shown, as a list model.
class TBrowserModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TBrowserModel(const TBrowserState& state) : state_(state) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display text: "[name]" for a folder, the name for a file.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const TBrowserState& state_;
};

// A browser row: the file or folder picture, the name (a folder's in bold
// and square brackets), selected rows always light blue.
class TBrowserDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kImageLeft = 2;
  static constexpr int kImageTop = 2;
  static constexpr int kTextLeft = 20;
  static constexpr int kTextTop = 2;

  TBrowserDelegate(const TBrowserState& state, const TImageList& images, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void PaintRow(QPainter& p, const QRect& rect, const QFont& font, int row, bool selected,
                bool hasFocusRect) const;

 private:
  const TBrowserState& state_;
  const TImageList& images_;
};

// The list: Enter opens the row, or, in pick mode, goes to the dialog (its
// OK button).
class TBrowserList : public QListView {
  Q_OBJECT

 public:
  TBrowserList(bool pickMode, QWidget* parent) : QListView(parent), pickMode_(pickMode) {}

 signals:
  void OpenKey();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool pickMode_;
};

class TfrmFilesBrowser : public QDialog {
  Q_OBJECT

 public:
  // Opens the history of one file (a stored name); the browser offers Show
  // History only when it has one.
  using TShowHistory = std::function<void(QWidget* parent, const std::string& storedName)>;

  TfrmFilesBrowser(QWidget* parent, IPrompts& prompts, TBrowserState& state, bool pickMode,
                   TShowHistory showHistory = {});
  ~TfrmFilesBrowser() override;

  const TBrowserState& State() const { return state_; }
  bool PickMode() const { return pickMode_; }
  // The row the user is on; -1 for none.
  int Current() const;
  void SetCurrent(int row);
  // What a pick yields (the stored name), from the row the user is on.
  std::string SelectedFile() const;
  std::string SelectedFolder() const;

  QListView& List() const { return *list_; }
  QLabel& Title() const { return *title_; }
  QAction& Action(TBrowserAction a) const { return *actions_[static_cast<std::size_t>(a)]; }
  const TBrowserDelegate& Delegate() const { return *delegate_; }

  // The date as the system writes it: its short date format, then its long
  // time format unless `withTime` is false.
  static std::string SystemDate(const DateTime& local, bool withTime);

 private:
  void Do(TBrowserAction action);
  // The list and the enabled actions after a change of the folder or row.
  void Apply();
  void ReportError(std::exception_ptr error);

  IPrompts& prompts_;
  std::unique_ptr<TGuard> guard_;
  TBrowserState& state_;
  bool pickMode_;
  TShowHistory showHistory_;
  QLabel* title_ = nullptr;
  QListView* list_ = nullptr;
  std::unique_ptr<TBrowserModel> model_;
  std::unique_ptr<TBrowserDelegate> delegate_;
  std::array<QAction*, static_cast<std::size_t>(TBrowserAction::Count)> actions_{};
};

}  // namespace pelto::ui
