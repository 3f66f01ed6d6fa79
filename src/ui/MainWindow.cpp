/*
 * Builds and runs the main window: an unstaged and a staged file list on the left, an inline
 * change view over a commit panel on the right, and a menu bar whose commands are QActions indexed
 * by TAction. Every user command, whether from a key, menu, button or double click, goes through
 * Execute, which first checks EnabledActions against the context built by ActionContext and then
 * calls state_ with runner_ and a completion callback from Completion. The workspace calls
 * RowsAboutToBeReplaced and RowsReplaced around each change of its rows, and this window clears
 * and refills its lists there. The constructor's order matters: controls and runner_ first, then
 * actions (they attach to the view's code list), then menus (they use the actions and lists).
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "ui/AboutBox.h"
#include "ui/Application.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextDecode.h"
#include "ui/WindowRunner.h"
#include "workspace/LinePicks.h"

namespace pelto::ui {

namespace {

// First client area in pixels; the height leaves out the menu bar, which the constructor adds when
// it resizes.
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 529;
// The window never gets narrower than this, so the left pane's cap in resizeEvent is at least 800
// - 500 = 300.
constexpr int kMinimumWidth = 800;
// First width of the left pane; the right pane gets the rest, 889 - 313 = 576.
constexpr int kLeftWidth = 313;
// First height of the unstaged panel; the staged panel below it gets 529 - 237 = 292.
constexpr int kLeftTopHeight = 237;
// Fixed height of each coloured title bar above a list.
constexpr int kTitleHeight = 25;
// The comment panel's first height, and the least a splitter leaves it.
constexpr int kBottomHeight = 180;
constexpr int kBottomMinimum = 110;
// The right pane keeps at least this much of the window.
constexpr int kRightReserve = 500;

// Makes a label of fixed height with a solid background of the given colour and black text;
// setAutoFillBackground is needed, or the palette's Window colour is never painted.
QLabel* TitleBar(const QString& text, const QColor& color, const char* name, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setObjectName(name);
  title->setFixedHeight(kTitleHeight);
  title->setAutoFillBackground(true);
  QPalette palette = title->palette();
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::WindowText, Qt::black);
  title->setPalette(palette);
  return title;
}

// Makes a 105 by 25 push button whose style sheet gives it separate colours for hover, pressed,
// focus and disabled, with an accessible name equal to its caption.
QPushButton* BlueButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(105, 25);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(text);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: #0080FF; color: white; border: 1px solid #0070E0; }"
                     "QPushButton:hover { background: #1A8CFF; }"
                     "QPushButton:pressed { background: #0066CC; }"
                     "QPushButton:focus { border: 1px dotted black; }"
                     "QPushButton:disabled { background: #80BFFF; color: #E8F2FF; }"));
  return button;
}

}  // namespace

// prompts may be null; the window then makes and owns its own Qt prompts. guard_ routes every
// exception it catches to ReportError.
TfrmMain::TfrmMain(std::vector<std::string> arguments, IPrompts* prompts)
    : state_(std::move(arguments)),
      prompts_(prompts),
      guard_([this](std::exception_ptr error) { ReportError(error); }) {
  // ownPrompts_ holds the object made here; prompts_ only points to it, or to the caller's object,
  // which the window does not own.
  if (!prompts_) {
    ownPrompts_ = std::make_unique<TQtPrompts>(this);
    prompts_ = ownPrompts_.get();
  }
  setObjectName("frmMain");
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(TResources::AppIcon());
  CreateControls();
  CreateWatch();
  CreateActions();
  CreateMenus();
  SetTabOrder();
  meCommitComment_->clear();
  LoadSettings();
  // Adds the menu bar's hinted height so the area below it is kClientHeight, 529 pixels.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  setMinimumWidth(kMinimumWidth);
  RestoreLayout();
  // From here the workspace reports row changes to this window; the destructor removes it before
  // the lists let go of their rows.
  state_.Workspace().AddListener(*this);
  // What escapes an event handler past the guard is reported here too.
  TApplication::SetLastResort([this](std::exception_ptr error) { guard_.Report(error); });

  // Fires once, 125 ms after the first show, and opens the start-up folder from there.
  tmrMainFormShowed_.setSingleShot(true);
  tmrMainFormShowed_.setInterval(125);
  Wire(&tmrMainFormShowed_, &QTimer::timeout, [this] { StartupTimerFired(); });
  // The connection is to the application object, which outlives this window, so it is kept and cut
  // in the destructor.
  focusConnection_ =
      connect(qApp, &QApplication::focusChanged, this, guard_.Slot([this](QWidget*, QWidget* now) {
        // The commands act on the list that last had the focus.
        if (now == lbSourceFiles_)
          state_.SetFocus(TListFocus::Unstaged);
        else if (now == lbCommitFiles_)
          state_.SetFocus(TListFocus::Staged);
        // Runs on every focus change, even one to a widget other than the lists; the last list
        // focus stays in state_.
        UpdateActions();
      }));
  // Sets the first enabled state once every action, button and menu exists.
  UpdateActions();
}

// Teardown order: outside callbacks are cut off first, then background work is dropped, then the
// workspace listener goes, and last the widgets release their rows.
TfrmMain::~TfrmMain() {
  // QWidget's destructor still moves the focus, when this is no TfrmMain.
  disconnect(focusConnection_);
  disconnect(appStateConnection_);
  tmrSettle_.stop();
  // Errors raised after this point no longer reach a window that is being destroyed.
  TApplication::SetLastResort(nullptr);
  // Work under way stops before the workspace it uses goes.
  runner_->Abandon();
  state_.Workspace().RemoveListener(*this);
  // The lists and the view let go of the rows before the workspace frees them.
  lbSourceFiles_->Clear();
  lbCommitFiles_->Clear();
  diffView_->Reset();
}

// True while either this window's runner or the workspace itself has work under way.
bool TfrmMain::Busy() const {
  return runner_->Busy() || state_.Workspace().Busy();
}

// ---- building the window ------------------------------------------------------------

void TfrmMain::CreateControls() {
  // Both lists share one image list for their file icons.
  const TImageList& images = Resources().Files();

  // Left and right panes sit in one horizontal splitter; setChildrenCollapsible(false) keeps
  // either pane from being dragged down to nothing.
  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setChildrenCollapsible(false);
  setCentralWidget(splitter1_);

  // The left pane is the vertical splitter itself, so pnlLeft_ and splitterVert_ are the same
  // widget, and resizeEvent caps its width.
  auto* splitterVert = splitterVert_ = new QSplitter(Qt::Vertical, splitter1_);
  splitterVert->setObjectName("splitterVert");
  splitterVert->setChildrenCollapsible(false);
  pnlLeft_ = splitterVert;

  auto* pnlLeftTop = new QWidget(splitterVert);
  pnlLeftTop->setObjectName("pnlLeftTop");
  auto* top = new QVBoxLayout(pnlLeftTop);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(TitleBar(QStringLiteral(" Unstaged Changes"), QColor(0xFF, 0xA0, 0x7A),
                          "pnlLeftTopTitle", pnlLeftTop));
  lbSourceFiles_ = new TFileChangesListBox(images, pnlLeftTop);
  lbSourceFiles_->setObjectName("lbSourceFiles");
  lbSourceFiles_->setAccessibleName(QStringLiteral("Unstaged Changes"));
  top->addWidget(lbSourceFiles_, 1);

  auto* pnlLeftBottom = new QWidget(splitterVert);
  pnlLeftBottom->setObjectName("pnlLeftBottom");
  auto* bottom = new QVBoxLayout(pnlLeftBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  bottom->addWidget(TitleBar(QStringLiteral(" Staged Changes (Will Commit)"),
                             QColor(0x90, 0xEE, 0x90), "pnlLeftBottomTitle", pnlLeftBottom));
  lbCommitFiles_ = new TFileChangesListBox(images, pnlLeftBottom);
  lbCommitFiles_->setObjectName("lbCommitFiles");
  lbCommitFiles_->setAccessibleName(QStringLiteral("Staged Changes (Will Commit)"));
  bottom->addWidget(lbCommitFiles_, 1);
  // Unstaged panel 237 pixels high, staged panel 529 - 237 = 292.
  splitterVert->setSizes({kLeftTopHeight, kClientHeight - kLeftTopHeight});

  // The view over the comment panel, on a splitter: a short window keeps
  // room for both.
  splitterRight_ = new QSplitter(Qt::Vertical, splitter1_);
  splitterRight_->setObjectName("splitterRight");
  splitterRight_->setChildrenCollapsible(false);
  QWidget* pnlRight = splitterRight_;
  diffView_ = new TfrmDiffView(pnlRight);
  diffView_->setObjectName("DiffView");

  pnlRightBottom_ = new QWidget(pnlRight);
  pnlRightBottom_->setObjectName("pnlRightBottom");
  // The comment panel never shrinks below 110 pixels, whatever the splitter is dragged to.
  pnlRightBottom_->setMinimumHeight(kBottomMinimum);
  auto* panel = new QVBoxLayout(pnlRightBottom_);
  panel->setContentsMargins(8, 8, 8, 8);
  panel->setSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  sbtnRescan_ = BlueButton(QStringLiteral("Rescan"), "sbtnRescan", pnlRightBottom_);
  sbtnCommit_ = BlueButton(QStringLiteral("Commit"), "sbtnCommit", pnlRightBottom_);
  buttons->addWidget(sbtnRescan_);
  buttons->addWidget(sbtnCommit_);
  buttons->addStretch(1);
  rbNewCommit_ = new QRadioButton(QStringLiteral("New Commit"), pnlRightBottom_);
  rbNewCommit_->setObjectName("rbNewCommit");
  rbNewCommit_->setAccessibleName(QStringLiteral("New Commit"));
  // New commit is the default mode; ShowState later checks the radio button that matches the
  // workspace's mode.
  rbNewCommit_->setChecked(true);
  rbChangeLastCommit_ = new QRadioButton(QStringLiteral("Change Last Commit"), pnlRightBottom_);
  rbChangeLastCommit_->setObjectName("rbChangeLastCommit");
  rbChangeLastCommit_->setAccessibleName(QStringLiteral("Change Last Commit"));
  // Starts disabled; UpdateActions enables it when ChangeLastCommitMode is allowed.
  rbChangeLastCommit_->setEnabled(false);
  buttons->addWidget(rbNewCommit_);
  buttons->addWidget(rbChangeLastCommit_);
  panel->addLayout(buttons);
  auto* label = new QLabel(QStringLiteral("Commit comment:"), pnlRightBottom_);
  panel->addWidget(label);
  meCommitComment_ = new QPlainTextEdit(pnlRightBottom_);
  meCommitComment_->setObjectName("meCommitComment");
  meCommitComment_->setAccessibleName(QStringLiteral("Commit comment"));
  meCommitComment_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves focus instead of typing a tab character, so the comment stays the last stop of the
  // tab order.
  meCommitComment_->setTabChangesFocus(true);
  label->setBuddy(meCommitComment_);
  panel->addWidget(meCommitComment_, 1);
  splitterRight_->addWidget(diffView_);
  splitterRight_->addWidget(pnlRightBottom_);
  // On resize the extra height goes to the view; the comment panel keeps its height.
  splitterRight_->setStretchFactor(0, 1);
  splitterRight_->setStretchFactor(1, 0);
  // View 529 - 180 = 349 pixels high, comment panel 180.
  splitterRight_->setSizes({kClientHeight - kBottomHeight, kBottomHeight});

  splitter1_->addWidget(pnlLeft_);
  splitter1_->addWidget(pnlRight);
  // On resize the left pane keeps its width and the right pane takes the change.
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  // Left 313 pixels, right 889 - 313 = 576.
  splitter1_->setSizes({kLeftWidth, kClientWidth - kLeftWidth});

  // The runner reports into the status bar, so the bar must exist first. Until runner_ is set,
  // UpdateActions returns at once.
  CreateStatusBar();
  runner_ = std::make_unique<TWindowRunner>(*statusBar(), guard_);
  // The runner's busy signal disables the commit panel and refreshes the enabling, and it also
  // finishes a close that was put off.
  Wire(runner_.get(), &TWindowRunner::BusyChanged, [this](bool busy) { SetBusy(busy); });

  // The buttons run their actions, so that the enabling rules hold for them too.
  Wire(sbtnRescan_, &QPushButton::clicked, [this] { Action(TAction::Rescan).trigger(); });
  Wire(sbtnCommit_, &QPushButton::clicked, [this] { Action(TAction::Commit).trigger(); });
  Wire(rbNewCommit_, &QRadioButton::clicked, [this] { ModeClicked(TCommitMode::NewCommit); });
  Wire(rbChangeLastCommit_, &QRadioButton::clicked,
       [this] { ModeClicked(TCommitMode::ChangeLastCommit); });
  // Each edit copies the whole comment text into state_, so state_ always holds what the user
  // typed.
  Wire(meCommitComment_, &QPlainTextEdit::textChanged,
       [this] { state_.SetComment(meCommitComment_->toPlainText().toStdString()); });
  Wire(diffView_, &TfrmDiffView::RescanRequested, [this] { Action(TAction::Rescan).trigger(); });
  Wire(diffView_, &TfrmDiffView::SelectionChanged, [this] { UpdateActions(); });
  // A popup about to open first brings its actions' enabled state up to date.
  Wire(&diffView_->CodeList(), &TCodeList::PopupRequested, [this] { UpdateActions(); });
  // Each handler captures its own list, so one handler body serves both lists.
  for (TFileChangesListBox* list : {lbSourceFiles_, lbCommitFiles_}) {
    Wire(list, &TFileChangesListBox::Clicked, [this, list] { ListClicked(*list); });
    Wire(list, &TFileChangesListBox::DoubleClicked, [this, list] { ListDoubleClicked(*list); });
    Wire(list, &TFileChangesListBox::SelectionChanged, [this] { UpdateActions(); });
    Wire(list, &TFileChangesListBox::PopupRequested, [this] { UpdateActions(); });
  }
}

// Makes one QAction per table row, stores it in actions_ at the index of its TAction, and routes
// its trigger to Execute.
void TfrmMain::CreateActions() {
  struct Def {
    TAction Id;
    const char* Name;
    const char* Caption;
    QList<QKeySequence> Keys;
    // Marks the single-letter line commands, whose keys must not fire while the focus is
    // elsewhere, for example in the comment.
    bool InView = false;  // its keys work in the inline view alone
  };
  const Def defs[] = {
      {TAction::CreateNew, "acCreateNew", "Create New", {}},
      {TAction::OpenExisting, "acOpenExisting", "Open Existing", {}},
      {TAction::RecentProjects, "acRecentProjects", "Recent Projects", {}},
      {TAction::ExplorerWorkingCopy,
       "acExplorerWorkingCopy",
       "Explorer Working Copy",
       {QKeySequence(Qt::CTRL | Qt::Key_E)}},
      {TAction::BrowseFiles, "acBrowseFiles", "Browse Files", {QKeySequence(Qt::CTRL | Qt::Key_B)}},
      {TAction::History, "acHistory", "History", {QKeySequence(Qt::CTRL | Qt::Key_H)}},
      {TAction::Quit, "acQuit", "Quit", {}},
      {TAction::Options, "acOptions", "Options", {QKeySequence(Qt::Key_F12)}},
      {TAction::ShowChanges, "acShowChanges", "Show Changes", {}},
      {TAction::ShowHistory, "acShowHistory", "Show History", {}},
      {TAction::AddToIgnore, "acAddToIgnore", "Add To Ignore", {}},
      {TAction::AddToCommit, "acAddToCommit", "Add To Commit", {}},
      {TAction::RevertChanges, "acRevertChanges", "Revert Changes", {}},
      {TAction::RemoveFromCommit, "acRemoveFromCommit", "Remove From Commit", {}},
      {TAction::RenameWizard, "acRenameWizard", "Rename Wizard...", {QKeySequence(Qt::Key_F9)}},
      {TAction::UpdateCache, "acUpdateCache", "Update Cache", {}},
      // Single letters: typing in the view does nothing else.
      {TAction::StageSelectedLines,
       "acStageSelectedLines",
       "Stage Selected Lines",
       {QKeySequence(Qt::Key_S)},
       true},
      {TAction::StageThisChange,
       "acStageThisChange",
       "Stage This Change",
       {QKeySequence(Qt::SHIFT | Qt::Key_S)},
       true},
      {TAction::UnstageSelectedLines,
       "acUnstageSelectedLines",
       "Unstage Selected Lines",
       {QKeySequence(Qt::Key_U)},
       true},
      {TAction::UnstageThisChange,
       "acUnstageThisChange",
       "Unstage This Change",
       {QKeySequence(Qt::SHIFT | Qt::Key_U)},
       true},
      {TAction::RevertSelectedLines,
       "acRevertSelectedLines",
       "Revert Selected Lines...",
       {QKeySequence(Qt::Key_R)},
       true},
      {TAction::RevertThisChange,
       "acRevertThisChange",
       "Revert This Change...",
       {QKeySequence(Qt::SHIFT | Qt::Key_R)},
       true},
      {TAction::CheckUpdate, "acCheckUpdate", "Check Update", {}},
      {TAction::About, "acAbout", "About...", {}},
      {TAction::Rescan, "acRescan", "Rescan", {QKeySequence(Qt::Key_F5)}},
      // Ctrl+Enter commits from the comment (either Enter key).
      {TAction::Commit,
       "acCommit",
       "Commit",
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
      {TAction::ChangeLastCommitMode, "acChangeLastCommit", "Change Last Commit", {}},
  };
  // Table order sets only creation order; the menus set their own order.
  for (const Def& d : defs) {
    auto* action = new QAction(QString::fromLatin1(d.Caption), this);
    action->setObjectName(d.Name);
    action->setShortcuts(d.Keys);
    if (d.InView) {
      // With this context and the action added to the code list, its keys work only while the
      // focus is in that list or its children.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      diffView_->CodeList().addAction(action);
    } else {
      // Keys work wherever the focus is in the window.
      addAction(action);
    }
    // The id is copied so each lambda keeps its own value after the loop moves on.
    const TAction id = d.Id;
    Wire(action, &QAction::triggered, [this, id] { Execute(id); });
    // Slots that no table row fills stay null, and UpdateActions skips them.
    actions_[static_cast<size_t>(d.Id)] = action;
  }
}

// Fills the menu bar and the three popups. The same QAction objects appear in several menus, so
// one enable or hide change applies to all of them.
void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* repository = bar->addMenu(QStringLiteral("&Repository"));
  repository->setObjectName("mmiRepository");
  repository->addAction(&Action(TAction::CreateNew));
  repository->addAction(&Action(TAction::OpenExisting));
  // A plain submenu, not the RecentProjects action; UpdateActions enables it, and
  // BuildRecentProjectsMenu fills it.
  mmiRecentProjects_ = repository->addMenu(QStringLiteral("Recent Projects"));
  mmiRecentProjects_->setObjectName("mmiRecentProjects");
  repository->addSeparator();
  repository->addAction(&Action(TAction::ExplorerWorkingCopy));
  repository->addAction(&Action(TAction::BrowseFiles));
  repository->addAction(&Action(TAction::History));
  repository->addSeparator();
  repository->addAction(&Action(TAction::Quit));

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName("mmiEdit");
  edit->addAction(&Action(TAction::Options));

  QMenu* commands = bar->addMenu(QStringLiteral("&Commands"));
  commands->setObjectName("mmiCommands");
  commands->addAction(&Action(TAction::ShowChanges));
  commands->addAction(&Action(TAction::ShowHistory));
  commands->addSeparator();
  commands->addAction(&Action(TAction::AddToIgnore));
  commands->addAction(&Action(TAction::AddToCommit));
  commands->addAction(&Action(TAction::RevertChanges));
  commands->addAction(&Action(TAction::RemoveFromCommit));
  commands->addAction(&Action(TAction::RenameWizard));
  commands->addSeparator();
  commands->addAction(&Action(TAction::UpdateCache));

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName("mmiHelp");
  help->addAction(&Action(TAction::CheckUpdate));
  help->addAction(&Action(TAction::About));

  // Every menu refreshes the enabling just before it opens, because the context may have changed
  // since the last update.
  for (QMenu* menu : {repository, edit, commands, help})
    Wire(menu, &QMenu::aboutToShow, [this] { UpdateActions(); });

  pmSourceFiles_ = new QMenu(this);
  pmSourceFiles_->setObjectName("pmSourceFiles");
  pmSourceFiles_->addAction(&Action(TAction::ShowChanges));
  pmSourceFiles_->addAction(&Action(TAction::ShowHistory));
  pmSourceFiles_->addSeparator();
  pmSourceFiles_->addAction(&Action(TAction::AddToIgnore));
  pmSourceFiles_->addAction(&Action(TAction::AddToCommit));
  pmSourceFiles_->addAction(&Action(TAction::RevertChanges));
  pmSourceFiles_->addAction(&Action(TAction::RenameWizard));
  // The unstaged list offers the commands that act on unstaged rows; the staged list's popup only
  // has RemoveFromCommit besides the viewing commands.
  lbSourceFiles_->SetPopupMenu(pmSourceFiles_);

  pmCommitFiles_ = new QMenu(this);
  pmCommitFiles_->setObjectName("pmCommitFiles");
  pmCommitFiles_->addAction(&Action(TAction::ShowChanges));
  pmCommitFiles_->addAction(&Action(TAction::ShowHistory));
  pmCommitFiles_->addSeparator();
  pmCommitFiles_->addAction(&Action(TAction::RemoveFromCommit));
  lbCommitFiles_->SetPopupMenu(pmCommitFiles_);

  // The inline view's: those of the list whose row it shows.
  pmDiffView_ = new QMenu(this);
  pmDiffView_->setObjectName("pmDiffView");
  for (TAction a : {TAction::StageSelectedLines, TAction::StageThisChange,
                    TAction::UnstageSelectedLines, TAction::UnstageThisChange})
    pmDiffView_->addAction(&Action(a));
  pmDiffView_->addSeparator();
  pmDiffView_->addAction(&Action(TAction::RevertSelectedLines));
  pmDiffView_->addAction(&Action(TAction::RevertThisChange));
  diffView_->CodeList().SetPopupMenu(pmDiffView_);
}

// Chains the widgets in pairs: ten widgets give nine setTabOrder calls.
void TfrmMain::SetTabOrder() {
  // As the window reads: the lists top to bottom, the view, then the
  // commit panel left to right.
  QWidget* order[] = {lbSourceFiles_,
                      lbCommitFiles_,
                      &diffView_->PrevButton(),
                      &diffView_->NextButton(),
                      &diffView_->CodeList(),
                      sbtnRescan_,
                      sbtnCommit_,
                      rbNewCommit_,
                      rbChangeLastCommit_,
                      meCommitComment_};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// state_.LoadSettings returns a list of errors, so settings that do load are still used when
// another part fails.
void TfrmMain::LoadSettings() {
  // A settings file that cannot be read is reported; the program goes on
  // with the defaults.
  for (const std::exception_ptr& error : state_.LoadSettings()) ReportError(error);
  // The recent list comes from the settings, so the menu is built after they load.
  BuildRecentProjectsMenu();
}

// ---- start-up and window events ------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show starts the timer; hiding and showing the window again does not reopen the
  // start-up folder.
  if (!shownOnce_) {
    shownOnce_ = true;
    // The folder opens from the event loop 125 ms later, not inside the show event.
    tmrMainFormShowed_.start();
  }
}

void TfrmMain::StartupTimerFired() {
  tmrMainFormShowed_.stop();
  // With no start-up folder, nothing opens.
  if (const auto folder = state_.StartupFolder()) OpenProject(*folder);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // SetBusy(false) sees closeWhenIdle_ and closes the window again, and this method then takes the
  // non-busy path.
  if (Busy()) {
    // The work is asked to stop; the window closes once it has.
    closeWhenIdle_ = true;
    runner_->Cancel();
    event->ignore();
    return;
  }
  // The layout is saved only on a close that goes ahead, not on a close that is put off.
  SaveLayout();
  QMainWindow::closeEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Keeps at least 500 pixels for the right pane; at a width of 889 the left pane may grow to 389.
  // std::max stops a negative cap.
  pnlLeft_->setMaximumWidth(std::max(0, width() - kRightReserve));
}

// Disables the comment panel while work runs. A close that was put off is queued to the event
// loop, so it runs after this handler returns and not from inside the runner's signal.
void TfrmMain::SetBusy(bool busy) {
  pnlRightBottom_->setEnabled(!busy);
  UpdateActions();
  if (!busy && closeWhenIdle_) QTimer::singleShot(0, this, &QWidget::close);
}

// ---- enabling --------------------------------------------------------------------------

TFileChangesListBox* TfrmMain::FocusedList() const {
  // Maps the focus kept in state_ to a list widget; with no focus there is no list, and the result
  // is nullptr.
  switch (state_.Focus()) {
    case TListFocus::Unstaged:
      return lbSourceFiles_;
    case TListFocus::Staged:
      return lbCommitFiles_;
    case TListFocus::None:
      break;
  }
  return nullptr;
}

// Gives the list whose row the view shows, or nullptr when the view shows nothing from either
// list.
TFileChangesListBox* TfrmMain::ViewList() const {
  if (diffView_->ShownList() == lbSourceFiles_) return lbSourceFiles_;
  if (diffView_->ShownList() == lbCommitFiles_) return lbCommitFiles_;
  return nullptr;
}

// Builds the context the enabling rules read: state_'s context for the number of rows selected in
// the focused list (0 with no focus), busy when either the state or the runner is busy, and, only
// when the view shows a row that still exists, which list it came from and what the view's
// selection and cursor cover.
TActionContext TfrmMain::ActionContext() const {
  const TFileChangesListBox* list = FocusedList();
  TActionContext context = state_.Context(list ? list->SelectedCount() : 0);
  context.Busy = context.Busy || runner_->Busy();
  const TFileChangesListBox* viewList = ViewList();
  if (const TListItemData* row =
          viewList ? viewList->Model().Row(diffView_->ShownIndex()) : nullptr) {
    const bool staged = viewList == lbCommitFiles_;
    context.ViewShows = staged ? TListFocus::Staged : TListFocus::Unstaged;
    // A row for which WholeOnly gives a value can only be handled as a whole file, which the line
    // commands read from this field.
    context.ViewWholeOnly = TWorkspace::WholeOnly(*row, staged) != nullptr;
    context.ViewLinesSelected = diffView_->ChangedLinesSelected();
    context.ViewCursorInChange = IsChangedRow(diffView_->ShownView(), diffView_->CursorRow());
  }
  return context;
}

void TfrmMain::UpdateActions() {
  // Calls made before CreateControls has made the runner do nothing.
  if (!runner_) return;
  const TEnabledActions on = EnabledActions(ActionContext());
  for (size_t i = 0; i < actions_.size(); ++i)
    if (actions_[i]) actions_[i]->setEnabled(on[static_cast<TAction>(i)]);
  // The buttons and the radio button mirror their actions, so clicking them and using the keys
  // follow the same rules.
  sbtnRescan_->setEnabled(on[TAction::Rescan]);
  sbtnCommit_->setEnabled(on[TAction::Commit]);
  rbChangeLastCommit_->setEnabled(on[TAction::ChangeLastCommitMode]);
  // New commit is not an action, so it is enabled only by whether work is under way.
  rbNewCommit_->setEnabled(!Busy());
  // The recent submenu also needs at least one entry to be enabled.
  mmiRecentProjects_->setEnabled(on[TAction::RecentProjects] &&
                                 !state_.RecentProjects().Items.empty());
  // The view's menu offers what fits the list its row is in.
  const bool stagedView = ViewList() == lbCommitFiles_;
  // Staging and reverting lines apply to unstaged rows and unstaging to staged rows, so each group
  // shows only for the list its row came from.
  for (TAction a : {TAction::StageSelectedLines, TAction::StageThisChange,
                    TAction::RevertSelectedLines, TAction::RevertThisChange})
    Action(a).setVisible(!stagedView);
  for (TAction a : {TAction::UnstageSelectedLines, TAction::UnstageThisChange})
    Action(a).setVisible(stagedView);
}

// Carries out one command. CreateNew closes the open repository before opening the chosen folder,
// while OpenExisting opens it directly. Browse, History and Rename rescan only when their window
// returns true; Browse and History also skip the rescan while work is under way.
void TfrmMain::Execute(TAction action) {
  // Keys and menus follow the enabling rules; a call from code does too.
  if (!EnabledActions(ActionContext())[action]) return;
  switch (action) {
    case TAction::CreateNew:
      if (auto dir = prompts_->ChooseFolder("Create New", state_.StartFolder())) {
        CloseRepository();
        OpenProject(*dir);
      }
      break;
    case TAction::OpenExisting:
      if (auto dir = prompts_->ChooseFolder("Open Existing", state_.StartFolder()))
        OpenProject(*dir);
      break;
    case TAction::RecentProjects:
      break;  // a submenu
    case TAction::ExplorerWorkingCopy:
      prompts_->OpenUrl(state_.Workspace().ProjectDir());
      break;
    case TAction::BrowseFiles:
      if (state_.Workspace().HasBase() &&
          ShowFilesBrowser(this, *prompts_, state_.Workspace(), state_.Options()) && !Busy())
        Rescan();
      break;
    case TAction::History:
      // The history window writes through an engine of its own: after a
      // rewrite this window's view is out of date, and a rescan (which
      // keeps what is staged and the comment) brings it up to date.
      if (ShowHistoryWindow(this, *prompts_, state_.Workspace().ProjectDir(), state_.Options()) &&
          !Busy())
        Rescan();
      break;
    case TAction::Quit:
      close();
      break;
    case TAction::Options:
      EditOptions();
      break;
    case TAction::ShowChanges:
      ShowChanges();
      break;
    case TAction::ShowHistory:
      ShowFileHistory();
      break;
    case TAction::AddToIgnore:
      AddToIgnore();
      break;
    case TAction::AddToCommit:
      AddToCommit();
      break;
    case TAction::RevertChanges:
      RevertChanges();
      break;
    case TAction::RemoveFromCommit:
      RemoveFromCommit();
      break;
    case TAction::RenameWizard:
      // Unlike the two cases above, this rescan does not first check Busy.
      if (ShowRenameWizard(this, *prompts_, state_.Workspace())) Rescan();
      break;
    case TAction::UpdateCache:
      UpdateCache();
      break;
    case TAction::StageSelectedLines:
    case TAction::StageThisChange:
    case TAction::UnstageSelectedLines:
    case TAction::UnstageThisChange:
    case TAction::RevertSelectedLines:
    case TAction::RevertThisChange:
      ApplyToLines(action);
      break;
    case TAction::CheckUpdate:
      CheckForUpdate(this, *prompts_, *runner_);
      break;
    case TAction::About: {
      TfrmAbout about(this, *prompts_);
      // Modal: Execute returns only once the box is closed.
      about.exec();
      break;
    }
    case TAction::Rescan:
      Rescan();
      break;
    case TAction::Commit:
      Commit();
      break;
    case TAction::ChangeLastCommitMode:
      ModeClicked(TCommitMode::ChangeLastCommit);
      break;
    case TAction::Count:
      break;
  }
}

// ---- errors and completions --------------------------------------------------------------

void TfrmMain::ReportError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    switch (ErrorKind(e)) {
      case TErrorKind::Cancelled:
        return;  // the user asked for it
      case TErrorKind::Refused:
      case TErrorKind::Busy:
        ShowWarning(e.what());
        return;
      case TErrorKind::Stale:
        // Another program wrote since the scan: the lists are out of date.
        if (prompts_->AskYesNo("Warning", std::string(e.what()) + "\r\n\r\nRescan now?") && !Busy())
          Rescan();
        return;
      case TErrorKind::Damaged:
        prompts_->Message(
            TMessageKind::Error,
            std::string(e.what()) + "\r\n\r\n'pelto-cli verify' describes what is damaged.");
        return;
      default:
        prompts_->Message(TMessageKind::Error, e.what());
    }
  } catch (...) {
    prompts_->Message(TMessageKind::Error, "Internal error: an unknown failure.");
  }
}

void TfrmMain::ShowWarning(const std::string& text) {
  prompts_->Message(TMessageKind::Warning, text);
}

// Gives the callback that ends background work: it always brings the window up to date from
// state_, and then passes the error, which may be null, to RaiseFailure.
TDone TfrmMain::Completion() {
  return [this](std::exception_ptr error) {
    ShowState();
    RaiseFailure(error);
  };
}

void TfrmMain::ShowState() {
  // The caption is held as bytes and decoded for display.
  setWindowTitle(DecodeBytes(state_.Caption()));
  const bool changing = state_.Workspace().Mode() == TCommitMode::ChangeLastCommit;
  (changing ? rbChangeLastCommit_ : rbNewCommit_)->setChecked(true);
  const QString comment = QString::fromStdString(state_.Comment());
  // setPlainText fires textChanged, which writes back to state_ and moves the cursor, so the text
  // is replaced only when it differs.
  if (meCommitComment_->toPlainText() != comment) meCommitComment_->setPlainText(comment);
  BuildRecentProjectsMenu();
  UpdateActions();
  ShowStatus();
}

// While a rescan is under way the selection and place are recorded first; then the lists and the
// view drop every row, because the workspace is about to replace them.
void TfrmMain::RowsAboutToBeReplaced() {
  if (keepPlace_) KeepPlace();
  lbSourceFiles_->Clear();
  lbCommitFiles_->Clear();
  diffView_->Reset();
}

// Refills both lists from the workspace, puts back the place recorded before the change (if any),
// and refreshes the enabling and status.
void TfrmMain::RowsReplaced() {
  FillFileLists();
  RestorePlace();
  FollowWatch();
  UpdateActions();
  ShowStatus();
}

// ---- opening and scanning ----------------------------------------------------------------

void TfrmMain::OpenProject(const std::string& dir) {
  state_.OpenProject(dir, *runner_, Completion());
}

void TfrmMain::CloseRepository() {
  state_.Close();
  ShowState();
}

// Takes the watcher's whole record of changes before the full scan, so those changes are not
// scanned again.
void TfrmMain::Rescan() {
  // Whatever changed so far, this scan sees.
  state_.Watch().TakeScope();
  RescanNames(nullptr);
}

// A null list scans everything; otherwise only the named files are scanned. keepPlace_ stays set
// for the whole scan, so RowsAboutToBeReplaced records the place, and the wrapped callback clears
// it and the kept place before the common completion runs.
void TfrmMain::RescanNames(const std::vector<std::string>* changedNames) {
  keepPlace_ = true;
  TDone done = [this, done = Completion()](std::exception_ptr error) {
    keepPlace_ = false;
    kept_.reset();
    done(error);
  };
  if (changedNames)
    state_.Rescan(*changedNames, *runner_, std::move(done));
  else
    state_.Rescan(*runner_, std::move(done));
}

void TfrmMain::FillFileLists() {
  lbSourceFiles_->Fill(state_.Workspace().UnstagedRows());
  lbCommitFiles_->Fill(state_.Workspace().StagedRows());
}

// Ignored while work runs. Once the mode change is over, the focus moves to the comment, whether
// or not it failed.
void TfrmMain::ModeClicked(TCommitMode mode) {
  if (Busy()) return;
  state_.SetMode(mode, *runner_, [this, done = Completion()](std::exception_ptr error) {
    meCommitComment_->setFocus(Qt::OtherFocusReason);
    done(error);
  });
}

void TfrmMain::UpdateCache() {
  state_.UpdateCache(*runner_, Completion());
}

// The dialog edits a copy, so cancelling leaves the current options untouched; state_ gets the
// copy only when the dialog returns true.
void TfrmMain::EditOptions() {
  TOptions edited;
  state_.Options().AssignTo(edited);
  if (ShowOptionsWindow(this, *prompts_, edited)) state_.ChangeOptions(edited);
}

// ---- recent projects ---------------------------------------------------------------------

void TfrmMain::BuildRecentProjectsMenu() {
  mmiRecentProjects_->clear();
  const TRecentProjectsMenu menu = state_.RecentProjectsMenu();
  for (const TRecentProjectsMenuItem& item : menu.Items) {
    QString caption = DecodeBytes(item.Caption);
    // A single & would mark a menu mnemonic, so it is doubled to show the character as typed.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = mmiRecentProjects_->addAction(caption);
    action->setEnabled(item.Enabled);
    // Only the checked entry is checkable, so the others show no check box.
    action->setCheckable(item.Checked);
    action->setChecked(item.Checked);
    const int tag = item.Tag;
    // The tag, not the position in the menu, is what is passed to state_.
    Wire(action, &QAction::triggered, [this, tag] { OpenRecentProject(tag); });
  }
  UpdateActions();
}

// Submenu entries are not TActions, so Execute never checks them; the check is made here instead.
void TfrmMain::OpenRecentProject(int index) {
  if (!EnabledActions(ActionContext())[TAction::RecentProjects]) return;
  state_.OpenRecentProject(index, *runner_, Completion());
}

// ---- the lists -----------------------------------------------------------------------------

void TfrmMain::ListClicked(TFileChangesListBox& list) {
  // The second argument tells the view whether the row comes from the staged list.
  diffView_->ShowItem(list, &list == lbCommitFiles_);
  UpdateActions();  // the view's commands follow the row it shows
}

// Builds the context as if the clicked list had the focus and its selection, then picks the
// double-click action from it. The focus is written to state_ before Execute, because Execute
// rebuilds the context from state_ and might otherwise refuse the action.
void TfrmMain::ListDoubleClicked(TFileChangesListBox& list) {
  TActionContext context = ActionContext();
  context.Focus = &list == lbSourceFiles_ ? TListFocus::Unstaged : TListFocus::Staged;
  context.SelectedRows = list.SelectedCount();
  if (const auto action = DoubleClickAction(context)) {
    state_.SetFocus(context.Focus);
    Execute(*action);
  }
}

}  // namespace pelto::ui
