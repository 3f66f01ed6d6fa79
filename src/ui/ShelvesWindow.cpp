/*
 * Shows the shelves of a workspace in a modal window and runs its Apply, Drop and Close actions.
 * TShelvesModel and TShelvesDelegate read rows straight from the shared TShelvesState, so the
 * window resets the model after the state changes; TShelfFilesModel holds a copy of the current
 * row's file lines. Every action, button, double click and row change goes through Do or Update.
 * Their handlers are wrapped by the guard whose error callback is ReportError. Applying hands the
 * work to the window's runner and finishes in a callback that reloads the list on the same shelf
 * and then asks, warns or reports.
 */
#include "ui/ShelvesWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Errors.h"
#include "ui/ChangeListDelegate.h"
#include "ui/ErrorReport.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextDecode.h"
#include "ui/WindowRunner.h"

namespace pelto::ui {

// ---- the lists -------------------------------------------------------------------------

int TShelvesModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the root has rows.
  return parent.isValid() ? 0 : static_cast<int>(state_.Shelves().size());
}

QVariant TShelvesModel::data(const QModelIndex& index, int role) const {
  // An invalid index is passed as row -1; a null shelf, or any role other than these two, gives no
  // data.
  const TShelfInfo* shelf = state_.At(index.isValid() ? index.row() : -1);
  if (!shelf || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  return DecodeBytes(TShelvesState::NumberText(*shelf) + "  " + TShelvesState::DateText(*shelf) +
                     "  " + TShelvesState::FilesText(*shelf) + "  " +
                     TShelvesState::CommentText(*shelf));
}

QSize TShelvesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The width follows the view, or is 100 before the view has one; the height is fixed, in line
  // with setUniformItemSizes.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, kRowHeight);
}

void TShelvesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const bool listFocused = option.widget && option.widget->hasFocus();
  // The focus rectangle is drawn only on the item that has focus, and only while the list itself
  // has the keyboard focus.
  PaintRow(*painter, option.rect, option.font, index.row(),
           option.state.testFlag(QStyle::State_Selected),
           listFocused && option.state.testFlag(QStyle::State_HasFocus));
}

void TShelvesDelegate::PaintRow(QPainter& p, const QRect& rect, const QFont& font, int row,
                                bool selected, bool hasFocusRect) const {
  const TShelfInfo* shelf = state_.At(row);
  if (!shelf) return;
  p.save();
  // Save, clip and restore keep long texts inside this row and leave the painter as it was for the
  // next row.
  p.setClipRect(rect);
  // Selection wins over the alternating colours, which follow the row's parity.
  p.fillRect(rect, selected       ? colors::kSelectedFocused
                   : row % 2 == 0 ? colors::kEvenRow
                                  : colors::kOddRow);
  const QFontMetrics m(font, p.device());
  // Centers the text line vertically: a 20-pixel row with a 16-pixel font of ascent 13 puts the
  // baseline at top + 2 + 13.
  const int baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent();
  QFont bold = font;
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(Qt::black);
  p.drawText(QPoint(rect.left() + kNumberLeft, baseline),
             DecodeBytes(TShelvesState::NumberText(*shelf)));
  p.setFont(font);
  p.drawText(QPoint(rect.left() + kDateLeft, baseline),
             DecodeBytes(TShelvesState::DateText(*shelf)));
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.drawText(QPoint(rect.left() + kFilesLeft, baseline),
             DecodeBytes(TShelvesState::FilesText(*shelf)));
  p.setPen(Qt::black);
  // The room from the comment column to 4 pixels short of the right edge, never negative; a longer
  // comment is cut with an ellipsis.
  const int commentWidth = std::max(0, rect.right() - (rect.left() + kCommentLeft) - 4);
  p.drawText(
      QPoint(rect.left() + kCommentLeft, baseline),
      m.elidedText(DecodeBytes(TShelvesState::CommentText(*shelf)), Qt::ElideRight, commentWidth));
  if (hasFocusRect) DrawFocusRect(p, rect);
  p.restore();
}

int TShelfFilesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TShelfFilesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  return DecodeBytes(lines_[static_cast<std::size_t>(index.row())]);
}

void TShelfFilesModel::SetLines(std::vector<std::string> lines) {
  // A full reset, since the new lines can differ from the old ones in number and content.
  beginResetModel();
  lines_ = std::move(lines);
  endResetModel();
}

// ---- the window ------------------------------------------------------------------------

TfrmShelves::TfrmShelves(QWidget* parent, IPrompts& prompts, TShelvesState& state)
    : QDialog(parent),
      prompts_(prompts),
      guard_(std::make_unique<TGuard>([this](std::exception_ptr error) { ReportError(error); })),
      state_(state) {
  // guard_ is built in the initializer list, ahead of every Slot made from it below.
  setObjectName(QStringLiteral("frmShelves"));
  setWindowTitle(QStringLiteral("Shelves"));
  resize(620, 420);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The columns' names over the delegate's columns (the list's frame is
  // one pixel wide).
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("pnlHeader"));
  header->setFixedHeight(22);
  const struct {
    const char* Text;
    int Left;
  } columns[] = {{"#", TShelvesDelegate::kNumberLeft},
                 {"Date", TShelvesDelegate::kDateLeft},
                 {"Files", TShelvesDelegate::kFilesLeft},
                 {"Comment", TShelvesDelegate::kCommentLeft}};
  for (const auto& c : columns) {
    auto* name = new QLabel(QString::fromLatin1(c.Text), header);
    name->move(c.Left + 1, 3);
  }
  layout->addWidget(header);

  model_ = std::make_unique<TShelvesModel>(state_);
  // The delegate has no Qt parent; delegate_ owns it.
  delegate_ = std::make_unique<TShelvesDelegate>(state_, nullptr);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("lbShelves"));
  list_->setAccessibleName(QStringLiteral("Shelves"));
  list_->setModel(model_.get());
  list_->setItemDelegate(delegate_.get());
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list's context menu shows the actions added to it below: Apply and Drop.
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // A stretch of 3 against the files list's 2 gives the shelves three fifths of the spare height.
  layout->addWidget(list_, 3);

  auto* filesTitle = new QLabel(QStringLiteral(" Files of the shelf:"), this);
  filesTitle->setFixedHeight(22);
  layout->addWidget(filesTitle);
  filesModel_ = std::make_unique<TShelfFilesModel>();
  files_ = new QListView(this);
  files_->setObjectName(QStringLiteral("lbShelfFiles"));
  files_->setAccessibleName(QStringLiteral("Files of the shelf"));
  files_->setModel(filesModel_.get());
  files_->setUniformItemSizes(true);
  files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  filesTitle->setBuddy(files_);
  layout->addWidget(files_, 2);

  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(8, 8, 8, 8);
  lastDone_ = new QLabel(buttons);
  lastDone_->setObjectName(QStringLiteral("lbLastDone"));
  row->addWidget(lastDone_, 1);
  layout->addWidget(buttons);
  statusBar_ = new QStatusBar(this);
  layout->addWidget(statusBar_);
  runner_ = std::make_unique<TWindowRunner>(*statusBar_, *guard_);
  connect(runner_.get(), &TWindowRunner::BusyChanged, this,
          guard_->Slot([this](bool) { Update(); }));

  const struct {
    TShelvesAction Action;
    const char* Text;
    const char* Name;
    QKeySequence Key;
  } actions[] = {
      {TShelvesAction::Apply, "Apply", "sbtnApply", QKeySequence()},
      {TShelvesAction::Drop, "Drop", "sbtnDrop", QKeySequence(Qt::Key_Delete)},
      {TShelvesAction::Close, "Close", "sbtnClose", QKeySequence()},
  };
  for (const auto& a : actions) {
    auto* action = new QAction(QString::fromLatin1(a.Text), this);
    action->setShortcut(a.Key);
    // Added to the dialog so that its shortcut, Delete for Drop, works from any widget in the
    // window.
    addAction(action);
    // The action and the button both call Do, which checks again that the action is enabled.
    connect(action, &QAction::triggered, this,
            guard_->Slot([this, which = a.Action](bool) { Do(which); }));
    // actions_ and buttons_ are indexed by the action's enum value and sized by Count.
    actions_[static_cast<std::size_t>(a.Action)] = action;
    auto* button = new QPushButton(QString::fromLatin1(a.Text), buttons);
    button->setObjectName(QString::fromLatin1(a.Name));
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            guard_->Slot([this, which = a.Action](bool) { Do(which); }));
    buttons_[static_cast<std::size_t>(a.Action)] = button;
  }
  // Enter applies the shelf the user is on.
  Button(TShelvesAction::Apply).setDefault(true);
  list_->addAction(&Action(TShelvesAction::Apply));
  list_->addAction(&Action(TShelvesAction::Drop));

  connect(list_, &QListView::doubleClicked, this,
          guard_->Slot([this](const QModelIndex&) { Do(TShelvesAction::Apply); }));
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          guard_->Slot([this](const QModelIndex&, const QModelIndex&) { Update(); }));

  list_->setFocus();
  // An empty list leaves no row: SetCurrent(-1) clears the selection.
  SetCurrent(state_.Shelves().empty() ? -1 : 0);
  Update();
}

TfrmShelves::~TfrmShelves() {
  // The runner is abandoned first. Then the views let go of the model and the delegate, which the
  // member destructors delete before QDialog deletes the child views.
  runner_->Abandon();
  list_->setItemDelegate(nullptr);
  list_->setModel(nullptr);
  files_->setModel(nullptr);
}

int TfrmShelves::Current() const {
  const QModelIndex index = list_->currentIndex();
  return index.isValid() ? index.row() : -1;
}

void TfrmShelves::SetCurrent(int row) {
  // A row out of range, including -1, clears the selection and refreshes at once; a valid row is
  // refreshed through the currentChanged connection when the current row changes.
  if (row < 0 || row >= model_->rowCount()) {
    list_->selectionModel()->clear();
    Update();
    return;
  }
  list_->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

bool TfrmShelves::Busy() const {
  // Busy when the runner works or when the state reports the current shelf busy.
  return runner_->Busy() || state_.Context(Current(), false).Busy;
}

void TfrmShelves::reject() {
  // Escape during work cancels the work instead of closing; once the window is idle, Escape closes
  // it.
  if (Busy()) {
    runner_->Cancel();
    return;
  }
  QDialog::reject();
}

void TfrmShelves::Update() {
  filesModel_->SetLines(state_.FileLines(Current()));
  // The context is built with Busy(), so the set of enabled actions follows the running work.
  const TEnabledShelvesActions on = EnabledShelvesActions(state_.Context(Current(), Busy()));
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    actions_[i]->setEnabled(on[static_cast<TShelvesAction>(i)]);
    buttons_[i]->setEnabled(on[static_cast<TShelvesAction>(i)]);
  }
  lastDone_->setText(DecodeBytes(state_.LastDone()));
}

void TfrmShelves::ShowShelves(int id) {
  model_->Reset();
  const int row = state_.RowOf(id);
  // A shelf that is gone falls back to the first row, or to -1 on an empty list: min(0, 0 - 1) is
  // -1.
  SetCurrent(row >= 0 ? row : std::min(0, model_->rowCount() - 1));
  Update();
}

void TfrmShelves::Do(TShelvesAction action) {
  // Double clicks reach here whatever the enabled state; this check makes a disabled action do
  // nothing.
  if (!EnabledShelvesActions(state_.Context(Current(), Busy()))[action]) return;
  switch (action) {
    case TShelvesAction::Apply:
      Apply(Current(), false);
      break;
    case TShelvesAction::Drop: {
      const int row = Current();
      // No returns before Update and leaves the window as it was.
      if (!prompts_.AskYesNo("Warning", state_.DropQuestion(row))) return;
      state_.Drop(row);
      ShowShelves(0);
      // Stays on the same row, or goes to the last one when the dropped shelf was last: dropping
      // row 2 of 3 leaves row 1.
      SetCurrent(std::min(row, model_->rowCount() - 1));
      break;
    }
    case TShelvesAction::Close:
      // reject either cancels the running work or closes the window; no Update follows.
      reject();
      return;
    case TShelvesAction::Count:
      return;
  }
  Update();
}

void TfrmShelves::Apply(int row, bool force) {
  const TShelfInfo* shelf = state_.At(row);
  if (!shelf) return;
  const int id = shelf->Id;
  // The callback keeps the shelf's id rather than its row, since the list is reloaded and rows can
  // move before the callback runs.
  state_.Apply(row, force, *runner_, [this, id](std::exception_ptr error, const TShelfDone& done) {
    ShowShelves(id);
    RaiseFailure(error);
    // When ChangedSince is filled, the user is asked the force question instead of being shown the
    // warnings.
    if (!done.ChangedSince.empty()) {
      // Asked once the runner is idle, so that Yes can start the work again.
      QTimer::singleShot(0, this, guard_->Slot([this, id, done] {
        if (!prompts_.AskYesNo("Warning", state_.ForceQuestion(done))) return;
        const int again = state_.RowOf(id);
        // The shelf is looked up again by its id; if it is gone, nothing is forced.
        if (again >= 0) Apply(again, true);
      }));
      return;
    }
    std::string text;
    // The warnings are joined, one per line, into a single message box.
    for (const std::string& w : done.Warnings) text += (text.empty() ? "" : "\n") + w;
    if (!text.empty()) prompts_.Message(TMessageKind::Warning, text);
  });
  // Refreshes right after starting, so the enabled actions reflect the running work.
  Update();
}

void TfrmShelves::ReportError(std::exception_ptr error) {
  ReportByKind(prompts_, error);
}

// ---- opening it ------------------------------------------------------------------------

std::string ShowShelvesWindow(QWidget* parent, IPrompts& prompts, TWorkspace& workspace) {
  TShelvesState state(workspace);
  TfrmShelves window(parent, prompts, state);
  window.exec();
  // The state outlives the window, so its last action can still be read after exec returns.
  return state.LastDone();
}

}  // namespace pelto::ui
