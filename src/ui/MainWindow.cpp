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
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "compare/uCompareUtils.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "settings/uCommandLine.h"
#include "store/uMyFileTypes.h"
#include "ui/AboutBox.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/LongWork.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

namespace {

constexpr int kClientWidth = 889;
constexpr int kClientHeight = 529;
constexpr int kMinimumWidth = 800;
constexpr int kLeftWidth = 313;
constexpr int kLeftTopHeight = 237;
constexpr int kTitleHeight = 25;
constexpr int kBottomHeight = 180;
// The right pane keeps at least this much of the window.
constexpr int kRightReserve = 500;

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

TInternalComparer* InternalComparer() {
  for (TExternalComparer& c : Comparers())
    if (auto* internal = dynamic_cast<TInternalComparer*>(&c)) return internal;
  return nullptr;
}

}  // namespace

TfrmMain::TfrmMain(std::vector<std::string> arguments, IPrompts* prompts)
    : arguments_(std::move(arguments)) {
  if (!prompts) {
    ownPrompts_ = std::make_unique<TQtPrompts>(this);
    prompts = ownPrompts_.get();
  }
  prompts_ = prompts;
  setObjectName("frmMain");
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(TResources::AppIcon());
  CreateControls();
  CreateActions();
  CreateMenus();
  SetTabOrder();
  meCommitComment_->clear();
  LoadSettings();
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  setMinimumWidth(kMinimumWidth);

  // "Show Changes" with the Internal comparer opens the side-by-side window.
  if (TInternalComparer* internal = InternalComparer())
    internal->ShowWindow = [this](const TInternalComparer& c) {
      return ShowSideBySideWindow(this, *prompts_, c);
    };

  tmrMainFormShowed_.setSingleShot(true);
  tmrMainFormShowed_.setInterval(125);
  connect(&tmrMainFormShowed_, &QTimer::timeout, this, &TfrmMain::StartupTimerFired);
  focusConnection_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == lbSourceFiles_)
          focus_ = TListFocus::Unstaged;
        else if (now == lbCommitFiles_)
          focus_ = TListFocus::Staged;
        else if (now && !qobject_cast<QMenu*>(now) && now->window() == this)
          focus_ = TListFocus::None;
        UpdateActions();
      });
  UpdateActions();
}

TfrmMain::~TfrmMain() {
  // QWidget's destructor still moves the focus, when this is no TfrmMain.
  disconnect(focusConnection_);
  if (TInternalComparer* internal = InternalComparer()) internal->ShowWindow = nullptr;
  // The lists and the view let go of the rows before the workspace frees them.
  lbSourceFiles_->Clear();
  lbCommitFiles_->Clear();
  diffView_->Reset();
  workspace_.Close();
}

// ---- building the window ------------------------------------------------------------

void TfrmMain::CreateControls() {
  const TImageList& images = Resources().Files();

  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setChildrenCollapsible(false);
  setCentralWidget(splitter1_);

  auto* splitterVert = new QSplitter(Qt::Vertical, splitter1_);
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
  splitterVert->setSizes({kLeftTopHeight, kClientHeight - kLeftTopHeight});

  auto* pnlRight = new QWidget(splitter1_);
  pnlRight->setObjectName("pnlRight");
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  diffView_ = new TfrmDiffView(pnlRight);
  diffView_->setObjectName("DiffView");
  right->addWidget(diffView_, 1);

  pnlRightBottom_ = new QWidget(pnlRight);
  pnlRightBottom_->setObjectName("pnlRightBottom");
  pnlRightBottom_->setFixedHeight(kBottomHeight);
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
  rbNewCommit_->setChecked(true);
  rbChangeLastCommit_ = new QRadioButton(QStringLiteral("Change Last Commit"), pnlRightBottom_);
  rbChangeLastCommit_->setObjectName("rbChangeLastCommit");
  rbChangeLastCommit_->setAccessibleName(QStringLiteral("Change Last Commit"));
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
  meCommitComment_->setTabChangesFocus(true);
  label->setBuddy(meCommitComment_);
  panel->addWidget(meCommitComment_, 1);
  right->addWidget(pnlRightBottom_);

  splitter1_->addWidget(pnlLeft_);
  splitter1_->addWidget(pnlRight);
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  splitter1_->setSizes({kLeftWidth, kClientWidth - kLeftWidth});

  longWork_ = new TLongWork(*statusBar());
  connect(longWork_, &TLongWork::BusyChanged, this, &TfrmMain::SetBusy);

  // The buttons run their actions, so that the enabling rules hold for them too.
  connect(sbtnRescan_, &QPushButton::clicked, this, [this] { Action(TAction::Rescan).trigger(); });
  connect(sbtnCommit_, &QPushButton::clicked, this, [this] { Action(TAction::Commit).trigger(); });
  connect(rbNewCommit_, &QRadioButton::clicked, this,
          [this] { ModeClicked(TCommitMode::NewCommit); });
  connect(rbChangeLastCommit_, &QRadioButton::clicked, this,
          [this] { ModeClicked(TCommitMode::ChangeLastCommit); });
  for (TFileChangesListBox* list : {lbSourceFiles_, lbCommitFiles_}) {
    connect(list, &TFileChangesListBox::Clicked, this, [this, list] { ListClicked(*list); });
    connect(list, &TFileChangesListBox::DoubleClicked, this,
            [this, list] { ListDoubleClicked(*list); });
    connect(list, &TFileChangesListBox::SelectionChanged, this, &TfrmMain::UpdateActions);
    connect(list, &TFileChangesListBox::PopupRequested, this, &TfrmMain::UpdateActions);
  }
}

void TfrmMain::CreateActions() {
  struct Def {
    TAction Id;
    const char* Name;
    const char* Caption;
    QKeySequence Key;
  };
  const Def defs[] = {
      {TAction::CreateNew, "acCreateNew", "Create New", {}},
      {TAction::OpenExisting, "acOpenExisting", "Open Existing", {}},
      {TAction::RecentProjects, "acRecentProjects", "Recent Projects", {}},
      {TAction::ExplorerWorkingCopy, "acExplorerWorkingCopy", "Explorer Working Copy",
       QKeySequence(Qt::CTRL | Qt::Key_E)},
      {TAction::BrowseFiles, "acBrowseFiles", "Browse Files", QKeySequence(Qt::CTRL | Qt::Key_B)},
      {TAction::History, "acHistory", "History", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {TAction::Quit, "acQuit", "Quit", {}},
      {TAction::Options, "acOptions", "Options", QKeySequence(Qt::Key_F12)},
      {TAction::ShowChanges, "acShowChanges", "Show Changes", {}},
      {TAction::AddToIgnore, "acAddToIgnore", "Add To Ignore", {}},
      {TAction::AddToCommit, "acAddToCommit", "Add To Commit", {}},
      {TAction::RevertChanges, "acRevertChanges", "Revert Changes", {}},
      {TAction::RemoveFromCommit, "acRemoveFromCommit", "Remove From Commit", {}},
      {TAction::RenameWizard, "acRenameWizard", "Rename Wizard...", QKeySequence(Qt::Key_F9)},
      {TAction::UpdateCache, "acUpdateCache", "Update Cache", {}},
      {TAction::CheckUpdate, "acCheckUpdate", "Check Update", {}},
      {TAction::About, "acAbout", "About...", {}},
      {TAction::Rescan, "acRescan", "Rescan", {}},
      {TAction::Commit, "acCommit", "Commit", {}},
      {TAction::ChangeLastCommitMode, "acChangeLastCommit", "Change Last Commit", {}},
  };
  for (const Def& d : defs) {
    auto* action = new QAction(QString::fromLatin1(d.Caption), this);
    action->setObjectName(d.Name);
    if (!d.Key.isEmpty()) action->setShortcut(d.Key);
    // Keys work wherever the focus is in the window.
    addAction(action);
    const TAction id = d.Id;
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    actions_[static_cast<size_t>(d.Id)] = action;
  }
}

void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* repository = bar->addMenu(QStringLiteral("&Repository"));
  repository->setObjectName("mmiRepository");
  repository->addAction(&Action(TAction::CreateNew));
  repository->addAction(&Action(TAction::OpenExisting));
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

  for (QMenu* menu : {repository, edit, commands, help})
    connect(menu, &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);

  pmSourceFiles_ = new QMenu(this);
  pmSourceFiles_->setObjectName("pmSourceFiles");
  pmSourceFiles_->addAction(&Action(TAction::ShowChanges));
  pmSourceFiles_->addSeparator();
  pmSourceFiles_->addAction(&Action(TAction::AddToIgnore));
  pmSourceFiles_->addAction(&Action(TAction::AddToCommit));
  pmSourceFiles_->addAction(&Action(TAction::RevertChanges));
  pmSourceFiles_->addAction(&Action(TAction::RenameWizard));
  lbSourceFiles_->SetPopupMenu(pmSourceFiles_);

  pmCommitFiles_ = new QMenu(this);
  pmCommitFiles_->setObjectName("pmCommitFiles");
  pmCommitFiles_->addAction(&Action(TAction::ShowChanges));
  pmCommitFiles_->addSeparator();
  pmCommitFiles_->addAction(&Action(TAction::RemoveFromCommit));
  lbCommitFiles_->SetPopupMenu(pmCommitFiles_);
}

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

void TfrmMain::LoadSettings() {
  // A settings file that cannot be read is reported; the program goes on
  // with the defaults.
  try {
    LoadOptions(options_);
  } catch (const std::exception& e) {
    ReportError(e);
  }
  try {
    FileTypes().LoadFromFile(FileTypesFileToRead());
  } catch (const std::exception& e) {
    ReportError(e);
  }
  try {
    recentProjects_.LoadFromFile(RecentProjectsFilePath());
  } catch (const std::exception& e) {
    ReportError(e);
  }
  BuildRecentProjectsMenu(false);
}

// ---- start-up and window events ------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    tmrMainFormShowed_.start();
  }
}

void TfrmMain::StartupTimerFired() {
  tmrMainFormShowed_.stop();
  if (arguments_.empty()) return;
  TCommandLineParser parser;
  parser.Parse(arguments_);
  const TCommandLineParameter* open = parser.Find("open");
  // An empty value names no folder (it would otherwise be the root).
  if (!open || open->Value.empty()) return;
  // A relative folder is taken from the current directory, once.
  workspace_.ChooseProject(platform::WithTrailingSeparator(platform::AbsolutePath(open->Value)));
  Guarded([this] { Rescan(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (longWork_->Busy()) {
    // The work is asked to stop; the window closes once it has.
    closeWhenIdle_ = true;
    longWork_->Cancel();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  pnlLeft_->setMaximumWidth(std::max(0, width() - kRightReserve));
}

void TfrmMain::SetBusy(bool busy) {
  pnlRightBottom_->setEnabled(!busy);
  UpdateActions();
  if (!busy && closeWhenIdle_) QTimer::singleShot(0, this, &QWidget::close);
}

// ---- enabling --------------------------------------------------------------------------

TActionContext TfrmMain::ActionContext() const {
  TActionContext busy;
  busy.Busy = true;
  // While work runs on a worker, the workspace is not asked anything.
  if (longWork_->Busy()) return busy;
  const TFileChangesListBox* list = focus_ == TListFocus::Unstaged ? lbSourceFiles_
                                    : focus_ == TListFocus::Staged ? lbCommitFiles_
                                                                   : nullptr;
  return ActionContextOf(workspace_, focus_, list ? list->SelectedCount() : 0, false);
}

void TfrmMain::UpdateActions() {
  if (!longWork_) return;
  const TEnabledActions on = EnabledActions(ActionContext());
  for (size_t i = 0; i < actions_.size(); ++i)
    if (actions_[i]) actions_[i]->setEnabled(on[static_cast<TAction>(i)]);
  sbtnRescan_->setEnabled(on[TAction::Rescan]);
  sbtnCommit_->setEnabled(on[TAction::Commit]);
  rbChangeLastCommit_->setEnabled(on[TAction::ChangeLastCommitMode]);
  rbNewCommit_->setEnabled(!longWork_->Busy());
  mmiRecentProjects_->setEnabled(on[TAction::RecentProjects] && !recentProjects_.Items.empty());
}

void TfrmMain::Execute(TAction action) {
  switch (action) {
    case TAction::CreateNew:
      Guarded([this] {
        if (auto dir = ChooseFolder("Create New")) {
          CloseRepository();
          OpenProject(*dir);
        }
      });
      break;
    case TAction::OpenExisting:
      Guarded([this] {
        if (auto dir = ChooseFolder("Open Existing")) OpenProject(*dir);
      });
      break;
    case TAction::RecentProjects:
      break;  // a submenu
    case TAction::ExplorerWorkingCopy:
      if (workspace_.Engine()) prompts_->OpenUrl(workspace_.Engine()->RootDir);
      break;
    case TAction::BrowseFiles:
      Guarded([this] {
        if (workspace_.HasBase())
          ShowFilesBrowser(this, *prompts_, workspace_, *workspace_.Loader()->Base);
      });
      break;
    case TAction::History:
      Guarded([this] { ShowHistoryWindow(this, *prompts_, workspace_.ProjectDir()); });
      break;
    case TAction::Quit:
      close();
      break;
    case TAction::Options:
      Guarded([this] { EditOptions(); });
      break;
    case TAction::ShowChanges:
      Guarded([this] { ShowChanges(); });
      break;
    case TAction::AddToIgnore:
      Guarded([this] { AddToIgnore(); }, true);
      break;
    case TAction::AddToCommit:
      Guarded([this] { AddToCommit(); }, true);
      break;
    case TAction::RevertChanges:
      Guarded([this] { RevertChanges(); }, true);
      break;
    case TAction::RemoveFromCommit:
      Guarded([this] { RemoveFromCommit(); }, true);
      break;
    case TAction::RenameWizard:
      Guarded(
          [this] {
            if (ShowRenameWizard(this, *prompts_, workspace_)) ShowWorkspace();
          },
          true);
      break;
    case TAction::UpdateCache:
      Guarded([this] { UpdateCache(); }, true);
      break;
    case TAction::CheckUpdate:
      Guarded([this] { CheckForUpdate(this, *prompts_, *longWork_); });
      break;
    case TAction::About: {
      TfrmAbout about(this, *prompts_);
      about.exec();
      break;
    }
    case TAction::Rescan:
      Guarded([this] { Rescan(); });
      break;
    case TAction::Commit:
      Guarded([this] { Commit(); }, true);
      break;
    case TAction::ChangeLastCommitMode:
      ModeClicked(TCommitMode::ChangeLastCommit);
      break;
    case TAction::Count:
      break;
  }
}

// ---- errors ----------------------------------------------------------------------------

void TfrmMain::Guarded(const std::function<void()>& command, bool refresh) {
  try {
    command();
  } catch (const std::exception& e) {
    ReportError(e);
    if (refresh) ShowWorkspace();
  }
  UpdateActions();
}

void TfrmMain::ReportError(const std::exception& error) {
  switch (ErrorKind(error)) {
    case TErrorKind::Cancelled:
      return;  // the user asked for it
    case TErrorKind::Refused:
      ShowWarning(error.what());
      return;
    default:
      prompts_->Message(TMessageKind::Error, error.what());
  }
}

void TfrmMain::ShowWarning(const std::string& text) {
  prompts_->Message(TMessageKind::Warning, text);
}

void TfrmMain::ShowWorkspace() {
  if (workspace_.IsLoaded()) {
    FillFileLists();
    diffView_->ResetShownRow();
  } else {
    lbSourceFiles_->Clear();
    lbCommitFiles_->Clear();
    diffView_->Reset();
    setWindowTitle(QString::fromLatin1(kTitle));
  }
}

// ---- opening and scanning ----------------------------------------------------------------

std::optional<std::string> TfrmMain::ChooseFolder(const char* caption) {
  const std::string start =
      workspace_.ProjectDir().empty() ? platform::CurrentDirectory() : workspace_.ProjectDir();
  return prompts_->ChooseFolder(caption, start);
}

bool TfrmMain::OpenProject(const std::string& dir) {
  // The lists let go of the rows before the workspace closes.
  CloseRepository();
  rbNewCommit_->setChecked(true);
  workspace_.ChooseProject(dir, TCommitMode::NewCommit);
  return Rescan();
}

void TfrmMain::CloseRepository() {
  lbSourceFiles_->Clear();
  lbCommitFiles_->Clear();
  diffView_->Reset();
  meCommitComment_->clear();
  workspace_.Close();
  setWindowTitle(QString::fromLatin1(kTitle));
  UpdateActions();
}

bool TfrmMain::Rescan() {
  if (workspace_.ProjectDir().empty()) {
    CloseRepository();
    ShowWarning("Repository is not loaded.");
    return false;
  }
  // Emptied before the workspace lets go of the rows.
  lbSourceFiles_->Clear();
  lbCommitFiles_->Clear();
  diffView_->Reset();
  std::optional<TScanRequest> request;
  try {
    request = workspace_.PrepareRescan();
  } catch (const std::exception& e) {
    CloseRepository();
    ReportError(e);
    return false;
  }
  CloseRepository();
  try {
    TScanResult result = longWork_->Run<TScanResult>(
        QStringLiteral("Scanning"),
        [&request](TProgress& progress) { return ScanProject(std::move(*request), progress); });
    workspace_.Apply(std::move(result));
  } catch (const std::exception& e) {
    // A failed or cancelled scan leaves nothing loaded, and a folder that
    // is gone is forgotten.
    workspace_.ScanFailed();
    UpdateActions();
    ReportError(e);
    return false;
  }

  UpdateCaption();
  const std::vector<std::string> before = recentProjects_.Items;
  recentProjects_.Add(workspace_.ProjectDir());
  // Rescanning the project at the top of the list changes nothing there.
  if (recentProjects_.Items != before) SaveRecentProjects();
  BuildRecentProjectsMenu(true);
  const bool changing = workspace_.Mode() == TCommitMode::ChangeLastCommit;
  (changing ? rbChangeLastCommit_ : rbNewCommit_)->setChecked(true);
  if (workspace_.Loader()->ChangingLastCommit)
    meCommitComment_->setPlainText(DecodeBytes(workspace_.LastCommitComment()));
  FillFileLists();
  UpdateActions();
  if (!workspace_.Warnings().empty()) {
    std::string text;
    for (const std::string& w : workspace_.Warnings()) text += (text.empty() ? "" : "\n") + w;
    ShowWarning(text);
  }
  return true;
}

void TfrmMain::FillFileLists() {
  lbSourceFiles_->Fill(workspace_.UnstagedRows());
  lbCommitFiles_->Fill(workspace_.StagedRows());
}

void TfrmMain::UpdateCaption() {
  std::string dir = workspace_.ProjectDir();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  setWindowTitle(QString::fromLatin1(kTitle) + QStringLiteral(" - [") + DecodeBytes(dir) +
                 QStringLiteral("]"));
}

void TfrmMain::ModeClicked(TCommitMode mode) {
  if (longWork_->Busy()) return;
  workspace_.SelectMode(mode);
  Guarded([this] { Rescan(); });
  meCommitComment_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::UpdateCache() {
  if (!workspace_.HasEngine()) return;
  longWork_->Run(QStringLiteral("Rebuilding the cache"),
                 [this](TProgress& progress) { workspace_.RebuildCacheOnly(progress); });
  Rescan();
}

void TfrmMain::EditOptions() {
  TOptions edited;
  options_.AssignTo(edited);
  if (ShowOptionsWindow(this, *prompts_, edited) && !edited.Equals(options_)) {
    edited.AssignTo(options_);
    SaveOptions(options_);
  }
}

// ---- recent projects ---------------------------------------------------------------------

void TfrmMain::SaveRecentProjects() {
  try {
    recentProjects_.SaveToFile(RecentProjectsFilePath());
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmMain::BuildRecentProjectsMenu(bool hasCurrentProject) {
  mmiRecentProjects_->clear();
  const TRecentProjectsMenu menu = recentProjects_.FillMenu(hasCurrentProject);
  for (const TRecentProjectsMenuItem& item : menu.Items) {
    QString caption = DecodeBytes(item.Caption);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = mmiRecentProjects_->addAction(caption);
    action->setEnabled(item.Enabled);
    action->setCheckable(item.Checked);
    action->setChecked(item.Checked);
    const int tag = item.Tag;
    connect(action, &QAction::triggered, this, [this, tag] { OpenRecentProject(tag); });
  }
  UpdateActions();
}

void TfrmMain::OpenRecentProject(int index) {
  if (longWork_->Busy() || index < 0 || index >= static_cast<int>(recentProjects_.Items.size()))
    return;
  const std::string dir = recentProjects_.Items[static_cast<size_t>(index)];
  bool opened = false;
  Guarded([&] { opened = OpenProject(dir); });
  // A folder that is gone leaves the list (the scan forgot it).
  if (!opened && workspace_.ProjectDir().empty()) {
    recentProjects_.Delete(index);
    SaveRecentProjects();
    BuildRecentProjectsMenu(false);
  }
}

// ---- the lists -----------------------------------------------------------------------------

void TfrmMain::ListClicked(TFileChangesListBox& list) {
  diffView_->ShowItem(list, &list == lbCommitFiles_);
}

void TfrmMain::ListDoubleClicked(TFileChangesListBox& list) {
  const TListFocus focus = &list == lbSourceFiles_ ? TListFocus::Unstaged : TListFocus::Staged;
  TActionContext context = ActionContext();
  if (context.Busy) return;
  context.Focus = focus;
  context.SelectedRows = list.SelectedCount();
  if (const auto action = DoubleClickAction(context)) Execute(*action);
}

}  // namespace pelto::ui
