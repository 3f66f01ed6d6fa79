// The main window driven as a user drives it, on scratch working copies:
// opening with open=, scanning, staging by double-click, reverting
// (answering Yes and No), ignoring, committing, changing the last commit,
// the recent projects, the warnings, long work and its cancelling. After
// each step the repository is read again through a workspace of its own.

#include <unistd.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <set>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "engine/uPeltoEngine.h"
#include "platform/Files.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/SideBySideWindow.h"
#include "ui/WindowRunner.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

// The repository as a fresh workspace reads it: "unstaged lsNew a.txt",
// "staged lsAdded b.txt", ...
Lines StatusOf(const std::string& dir, TCommitMode mode = TCommitMode::NewCommit) {
  TWorkspace w;
  w.OpenProject(dir + "/", NoProgress(), mode);
  Lines lines;
  for (const TListItemData* r : w.UnstagedRows())
    lines.push_back(std::string("unstaged ") + StatusName(r->Status) + " " + r->FileName);
  for (const TListItemData* r : w.StagedRows())
    lines.push_back(std::string("staged ") + StatusName(r->Status) + " " + r->FileName);
  return lines;
}

// The newest version's number and comment; 0 and "" without one.
std::pair<int, std::string> NewestVersion(const std::string& dir) {
  TPelto_Engine engine(dir + "/");
  engine.Load();
  const TMyContaner* last = engine.Store->Last();
  return last ? std::make_pair(last->Version, last->Comment) : std::make_pair(0, std::string());
}

Lines Names(const TFileChangesListBox& list) {
  Lines names;
  for (const TListItemData* r : list.Model().Rows()) names.push_back(r->FileName);
  return names;
}

int IndexOf(const TFileChangesListBox& list, const std::string& name) {
  const auto& rows = list.Model().Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->FileName == name) return static_cast<int>(i);
  return -1;
}

// Selects exactly the named rows, the first of them current, and gives the
// list the focus.
void Select(TFileChangesListBox& list, const Lines& names) {
  list.setFocus(Qt::OtherFocusReason);
  list.selectionModel()->clearSelection();
  bool first = true;
  for (const std::string& name : names) {
    const int i = IndexOf(list, name);
    QVERIFY2(i >= 0, name.c_str());
    if (first) list.SetItemIndex(i);
    first = false;
    list.Select(i);
  }
}

// Waits until the window's long work has completed.
void Idle(const TfrmMain& window) {
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 30000);
}

void Click(TfrmMain& window, QAbstractButton& button) {
  QTest::mouseClick(&button, Qt::LeftButton);
  Idle(window);
}

void Open(TfrmMain& window, const std::string& dir) {
  window.OpenProject(dir);
  Idle(window);
  QVERIFY(window.Workspace().IsLoaded());
}

void RescanNow(TfrmMain& window) {
  window.Rescan();
  Idle(window);
  QVERIFY(window.Workspace().IsLoaded());
}

void DoubleClick(TFileChangesListBox& list, const std::string& name) {
  const int i = IndexOf(list, name);
  QVERIFY2(i >= 0, name.c_str());
  const QPoint at = list.visualRect(list.Model().index(i)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  // The rows move once the window's runner has saved what is staged.
  if (const auto* window = dynamic_cast<const TfrmMain*>(list.window())) Idle(*window);
}

}  // namespace

}  // namespace pelto::ui::test

// Lists of lines print one a line when a comparison fails.
namespace QTest {
template <>
inline char* toString(const std::vector<std::string>& lines) {
  std::string text = "{";
  for (const std::string& l : lines) text += "\n  \"" + l + "\"";
  return qstrdup((text + " }").c_str());
}
}  // namespace QTest

namespace pelto::ui::test {

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    prompts_ = ScriptedPrompts();
    platform::RemoveTree(CurrentSettingsLocation().StateDir);
  }

  void StartsEmptyAndWarnsWithoutARepository() {
    TfrmMain window({}, &prompts_);
    Show(window);
    QTest::qWait(200);  // past the start-up timer
    QVERIFY(!window.Workspace().IsLoaded());
    QCOMPARE(window.windowTitle(), QStringLiteral("Pelto"));
    QVERIFY(!window.ChangeLastCommitButton().isEnabled());
    Click(window, window.RescanButton());
    QCOMPARE(prompts_.Take(), Lines{"Repository is not loaded."});
    Click(window, window.CommitButton());
    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Warning);
    QCOMPARE(prompts_.Take(), Lines{"Repository is not loaded."});
    // Commands that need a repository are disabled, keys included.
    QVERIFY(!window.Action(TAction::ExplorerWorkingCopy).isEnabled());
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(prompts_.Opened.empty());
  }

  void OpeningAMissingFolder() {
    TfrmMain window({"open=/nonexistent/pelto-test"}, &prompts_);
    Show(window);
    QTRY_COMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Error);
    QCOMPARE(prompts_.Messages[0].Text,
             std::string("Project directory not exists.\n\r(/nonexistent/pelto-test/)"));
    QVERIFY(!window.Workspace().IsLoaded());
    QVERIFY(window.Workspace().ProjectDir().empty());
  }

  void TheCycle() {
    pelto::test::TempDir wc;
    wc.Write("b.txt", "bee\n");
    wc.Write("a.txt", "one\ntwo\nthree\n");
    wc.Write("sub/c.txt", "sea\n");
    TfrmMain window({"open=" + wc.Path()}, &prompts_);
    Show(window);
    QTRY_VERIFY(window.Workspace().IsLoaded());
    QCOMPARE(window.windowTitle(), QString::fromStdString("Pelto - [" + wc.Path() + "]"));
    QCOMPARE(Names(window.SourceFiles()), (Lines{"a.txt", "b.txt", "sub\\c.txt"}));
    QVERIFY(!window.ChangeLastCommitButton().isEnabled());

    // Nothing staged yet.
    Click(window, window.CommitButton());
    QCOMPARE(prompts_.Take(), Lines{"No files for commit."});

    // A click shows the row in the inline view.
    QTest::mouseClick(
        window.SourceFiles().viewport(), Qt::LeftButton, {},
        window.SourceFiles().visualRect(window.SourceFiles().Model().index(0)).center());
    QCOMPARE(window.DiffView().Rows().size(), size_t{3});

    // A double-click stages the one selected row.
    DoubleClick(window.SourceFiles(), "a.txt");
    QCOMPARE(Names(window.CommitFiles()), Lines{"a.txt"});
    QCOMPARE(Names(window.SourceFiles()), (Lines{"b.txt", "sub\\c.txt"}));
    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsNew b.txt", "unstaged lsNew sub\\c.txt", "staged lsNew a.txt"}));
    // The item index stays; the row there is selected and shown.
    QCOMPARE(window.SourceFiles().ItemIndex(), 0);
    QCOMPARE(window.SourceFiles().SelectedCount(), 1);

    // With two rows selected a double-click does nothing.
    // (a shift-double-click on the second row keeps both selected).
    Select(window.SourceFiles(), {"b.txt"});
    QTest::mouseDClick(
        window.SourceFiles().viewport(), Qt::LeftButton, Qt::ShiftModifier,
        window.SourceFiles().visualRect(window.SourceFiles().Model().index(1)).center());
    QCOMPARE(window.SourceFiles().SelectedCount(), 2);
    QCOMPARE(window.CommitFiles().Count(), 1);

    // The commit: the memo empties, New Commit is checked, version 1 holds a.txt.
    window.CommentMemo().setPlainText("  first commit \n");
    Click(window, window.CommitButton());
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(NewestVersion(wc.Path()), std::make_pair(1, std::string("first commit")));
    QCOMPARE(window.CommentMemo().toPlainText(), QString());
    QVERIFY(window.NewCommitButton().isChecked());
    QCOMPARE(window.CommitFiles().Count(), 0);
    QCOMPARE(Names(window.SourceFiles()), (Lines{"b.txt", "sub\\c.txt"}));
    QVERIFY(window.ChangeLastCommitButton().isEnabled());

    // Revert: answered No, nothing changes; answered Yes, the file is back.
    wc.Write("a.txt", "one\n2\nthree\n");
    Click(window, window.RescanButton());
    QCOMPARE(Names(window.SourceFiles()), (Lines{"a.txt", "b.txt", "sub\\c.txt"}));
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    window.Action(TAction::RevertChanges).trigger();
    QCOMPARE(prompts_.Questions,
             Lines{"Are you shure to revert changes from:\r\n\r\na.txt\r\nb.txt"});
    QCOMPARE(wc.Read("a.txt"), std::string("one\n2\nthree\n"));
    QCOMPARE(window.SourceFiles().Count(), 3);
    Select(window.SourceFiles(), {"a.txt"});
    prompts_.Answers.push_back(true);
    window.Action(TAction::RevertChanges).trigger();
    QCOMPARE(wc.Read("a.txt"), std::string("one\ntwo\nthree\n"));
    QCOMPARE(Names(window.SourceFiles()), (Lines{"b.txt", "sub\\c.txt"}));
    QCOMPARE(StatusOf(wc.Path()), (Lines{"unstaged lsNew b.txt", "unstaged lsNew sub\\c.txt"}));

    // Ignore: the row leaves the list at once; a new scan does not see it.
    Select(window.SourceFiles(), {"b.txt"});
    window.Action(TAction::AddToIgnore).trigger();
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(Names(window.SourceFiles()), Lines{"sub\\c.txt"});
    QCOMPARE(StatusOf(wc.Path()), Lines{"unstaged lsNew sub\\c.txt"});

    // Change the last commit: its comment comes back into the memo, what is
    // staged joins it.
    DoubleClick(window.SourceFiles(), "sub\\c.txt");
    QCOMPARE(Names(window.CommitFiles()), Lines{"sub\\c.txt"});
    Click(window, window.ChangeLastCommitButton());
    QVERIFY(window.ChangeLastCommitButton().isChecked());
    QCOMPARE(window.CommentMemo().toPlainText(), QStringLiteral("first commit"));
    QVERIFY(IndexOf(window.CommitFiles(), "sub\\c.txt") >= 0);
    window.CommentMemo().setPlainText("amended");
    Click(window, window.CommitButton());
    QVERIFY2(prompts_.Messages.empty(),
             prompts_.Messages.empty() ? "" : prompts_.Messages[0].Text.c_str());
    QCOMPARE(NewestVersion(wc.Path()), std::make_pair(1, std::string("amended")));
    QVERIFY(window.NewCommitButton().isChecked());
    QCOMPARE(StatusOf(wc.Path()), Lines{});
    QCOMPARE(window.SourceFiles().Count(), 0);

    // The working copy's folder goes to the desktop.
    window.Action(TAction::ExplorerWorkingCopy).trigger();
    QCOMPARE(prompts_.Opened, Lines{wc.Path() + "/"});
  }

  void AFailedCommitKeepsTheCommentAndWhatIsStaged() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    DoubleClick(window.SourceFiles(), "a.txt");
    window.CommentMemo().setPlainText("my words");
    platform::fault::FailNth(platform::fault::Op::Write, 1);
    Click(window, window.CommitButton());
    platform::fault::Reset();
    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Error);
    prompts_.Take();
    QCOMPARE(window.CommentMemo().toPlainText(), QStringLiteral("my words"));
    QCOMPARE(Names(window.CommitFiles()), Lines{"a.txt"});
    QCOMPARE(NewestVersion(wc.Path()).first, 0);
    QCOMPARE(StatusOf(wc.Path()), Lines{"staged lsNew a.txt"});
    // The window is still usable: the commit goes through now.
    Click(window, window.CommitButton());
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(NewestVersion(wc.Path()), std::make_pair(1, std::string("my words")));
  }

  void RecentProjectsDropAMissingFolder() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    const std::string missing = wc.Path() + "-gone";
    TRecentProjects recent;
    recent.Items = {missing, wc.Path()};
    recent.SaveToFile(RecentProjectsFilePath());

    TfrmMain window({}, &prompts_);
    Show(window);
    QMenu& menu = window.RecentProjectsMenu();
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions()[0]->text(), QString::fromStdString(missing));
    menu.actions()[0]->trigger();
    Idle(window);
    QCOMPARE(prompts_.Take(), Lines{"Project directory not exists.\n\r(" + missing + ")"});
    QCOMPARE(window.RecentProjects().Items, Lines{wc.Path()});
    TRecentProjects saved;
    saved.LoadFromFile(RecentProjectsFilePath());
    QCOMPARE(saved.Items, Lines{wc.Path()});
    // The one left opens and becomes the current, checked entry.
    menu.actions()[0]->trigger();
    Idle(window);
    QVERIFY(window.Workspace().IsLoaded());
    QCOMPARE(menu.actions().size(), 1);
    QVERIFY(menu.actions()[0]->isChecked());
    QVERIFY(!menu.actions()[0]->isEnabled());
  }

  void CreateAndOpenThroughTheFolderPicker() {
    pelto::test::TempDir first, second;
    first.Write("x.txt", "x\n");
    second.Write("y.txt", "y\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    prompts_.Folders = {first.Path(), std::nullopt, second.Path()};
    window.Action(TAction::OpenExisting).trigger();
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), Lines{"x.txt"});
    window.Action(TAction::CreateNew).trigger();  // cancelled: nothing changes
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), Lines{"x.txt"});
    window.Action(TAction::CreateNew).trigger();
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), Lines{"y.txt"});
    QCOMPARE(window.RecentProjects().Items, (Lines{second.Path(), first.Path()}));
  }

  void EnablingFollowsFocusAndSelection() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    Select(window.SourceFiles(), {"a.txt"});
    QVERIFY(window.Action(TAction::AddToCommit).isEnabled());
    QVERIFY(window.Action(TAction::RevertChanges).isEnabled());
    QVERIFY(!window.Action(TAction::RemoveFromCommit).isEnabled());
    // The commands act on the list that last had the focus, wherever the
    // focus went since (the comment, the menu bar).
    window.CommentMemo().setFocus();
    QVERIFY(window.Action(TAction::AddToCommit).isEnabled());
    QVERIFY(window.Action(TAction::ShowChanges).isEnabled());
    window.CommitFiles().setFocus();
    QVERIFY(!window.Action(TAction::AddToCommit).isEnabled());
    QVERIFY(!window.Action(TAction::RemoveFromCommit).isEnabled());  // nothing selected there
    window.SourceFiles().setFocus();
    QVERIFY(window.Action(TAction::AddToCommit).isEnabled());
    // The pop-up menus hold the actions in order.
    Lines popup;
    for (QAction* a : window.SourceFilesMenu().actions())
      popup.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    QCOMPARE(popup, (Lines{"Show Changes", "Show History", "-", "Add To Ignore", "Add To Commit",
                           "Revert Changes", "Rename Wizard..."}));
    // The history needs an open repository only (its window: HistoryWindowTest).
    QVERIFY(window.Action(TAction::History).isEnabled());
  }

  void LongWorkTakesNoOtherCommandAndCancels() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    bool checked = false;
    auto connection = connect(&window.Runner(), &TWindowRunner::Starting, this, [&] {
      for (size_t i = 0; i < static_cast<size_t>(TAction::Count); ++i)
        if (static_cast<TAction>(i) != TAction::Quit)
          QVERIFY(!window.Action(static_cast<TAction>(i)).isEnabled());
      QVERIFY(!window.RescanButton().isEnabled());
      checked = true;
      window.Runner().Cancel();
    });
    QTest::mouseClick(&window.RescanButton(), Qt::LeftButton);
    disconnect(connection);
    QVERIFY(checked);
    // The rows stay listed while the scan runs; a key of a disabled
    // command does nothing meanwhile.
    QVERIFY(window.Busy());
    QCOMPARE(Names(window.SourceFiles()), Lines{"a.txt"});
    window.Action(TAction::Commit).trigger();
    Idle(window);
    // A cancelled scan leaves nothing loaded, silently.
    QVERIFY(!window.Workspace().IsLoaded());
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Pelto"));
    QCOMPARE(window.SourceFiles().Count(), 0);
    QVERIFY(window.RescanButton().isEnabled());
    RescanNow(window);
  }

  void StagingTheLastRowKeepsTheIndexOnTheNewLastRow() {
    pelto::test::TempDir wc;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) wc.Write(name, "x\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    Select(window.SourceFiles(), {"c.txt"});
    window.Action(TAction::AddToCommit).trigger();
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), (Lines{"a.txt", "b.txt"}));
    QCOMPARE(window.SourceFiles().ItemIndex(), 1);
    QCOMPARE(window.SourceFiles().SelectedIndexes(), std::vector<int>{1});
    // Both at once, then back: the staged list empties and forgets its index.
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    window.Action(TAction::AddToCommit).trigger();
    Idle(window);
    QCOMPARE(window.SourceFiles().Count(), 0);
    QCOMPARE(window.SourceFiles().ItemIndex(), -1);
    Select(window.CommitFiles(), {"a.txt", "b.txt", "c.txt"});
    window.Action(TAction::RemoveFromCommit).trigger();
    Idle(window);
    QCOMPARE(window.CommitFiles().Count(), 0);
    QCOMPARE(window.CommitFiles().ItemIndex(), -1);
    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsNew a.txt", "unstaged lsNew b.txt", "unstaged lsNew c.txt"}));
  }

  void StagingRunsOnTheRunnerAndACancelMovesNothing() {
    pelto::test::TempDir wc;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) wc.Write(name, std::string(300, *name));
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    const Lines all{"a.txt", "b.txt", "c.txt"};

    // Cancelled as it starts: nothing moves, nothing is written, nothing is said.
    auto connection = connect(&window.Runner(), &TWindowRunner::Starting, this,
                              [&] { window.Runner().Cancel(); });
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    window.Action(TAction::AddToCommit).trigger();
    disconnect(connection);
    Idle(window);
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(Names(window.SourceFiles()), all);
    QCOMPARE(window.CommitFiles().Count(), 0);
    QVERIFY(!platform::PathExists(wc / ".Pelto/Index.dat"));
    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsNew a.txt", "unstaged lsNew b.txt", "unstaged lsNew c.txt"}));

    // The command returns at once: the rows stay listed, and every command
    // waits, until the runner has saved what is staged and the rows move.
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    window.Action(TAction::AddToCommit).trigger();
    QVERIFY(window.Busy());
    QCOMPARE(Names(window.SourceFiles()), all);
    QVERIFY(!window.Action(TAction::Commit).isEnabled());
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), Lines{"c.txt"});
    QCOMPARE(Names(window.CommitFiles()), (Lines{"a.txt", "b.txt"}));
    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsNew c.txt", "staged lsNew a.txt", "staged lsNew b.txt"}));
    // Unstaging goes the same way.
    Select(window.CommitFiles(), {"b.txt"});
    window.Action(TAction::RemoveFromCommit).trigger();
    QVERIFY(window.Busy());
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), (Lines{"b.txt", "c.txt"}));
    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsNew b.txt", "unstaged lsNew c.txt", "staged lsNew a.txt"}));
  }

  void ShowChangesWithTheInternalComparer() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    DoubleClick(window.SourceFiles(), "a.txt");
    Click(window, window.CommitButton());
    wc.Write("a.txt", "b\n");
    RescanNow(window);
    Select(window.SourceFiles(), {"a.txt"});
    // The side-by-side window opens modally on the two versions; Escape
    // closes it.
    QString titles, rows;
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<TfrmFilesComparer*>(QApplication::activeModalWidget());
      if (!shown) return;
      if (QTest::qWaitFor([&] { return shown->State().Loaded(); })) {
        titles = shown->Title(TSide::Left).text() + " | " + shown->Title(TSide::Right).text();
        rows = shown->RowText(TSide::Left, 0) + " | " + shown->RowText(TSide::Right, 0);
      }
      QTest::keyClick(&shown->List(TSide::Left), Qt::Key_Escape);
    });
    window.Action(TAction::ShowChanges).trigger();
    QCOMPARE(titles, QStringLiteral("a.txt (BEFORE) | a.txt (AFTER)"));
    QCOMPARE(rows, QStringLiteral("a | b"));
    QVERIFY(prompts_.Messages.empty());
    // Update Cache rebuilds and rescans.
    window.Action(TAction::UpdateCache).trigger();
    Idle(window);
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(Names(window.SourceFiles()), Lines{"a.txt"});
  }

  void EveryControlHasANameAndTheTabOrderFollowsTheLayout() {
    TfrmMain window({}, &prompts_);
    Show(window);
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&window)) continue;
      if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;  // viewports
      QVERIFY2(!w->accessibleName().isEmpty() || !w->property("text").toString().isEmpty(),
               qPrintable(w->metaObject()->className() + QStringLiteral(" ") + w->objectName()));
    }
    std::vector<QWidget*> order;
    QWidget* w = &window.SourceFiles();
    for (int i = 0; i < 7; ++i) {
      order.push_back(w);
      w = w->nextInFocusChain();
      while (!w->isVisible() || w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    }
    QCOMPARE(order[1], &window.CommitFiles());
    QCOMPARE(order[2], &window.DiffView().CodeList());  // Prev and Next hidden: no change shown
    QCOMPARE(order[3], &window.RescanButton());
    QCOMPARE(order[4], &window.CommitButton());
    QCOMPARE(order[5], &window.NewCommitButton());
  }

  // The first of two reverted files is reverted (its row freed); the second
  // became a symbolic link after the scan and is refused. The message about
  // it is shown while the lists hold only rows the workspace still has.
  void ARevertFailingPartWayShowsNoFreedRows() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    window.Action(TAction::AddToCommit).trigger();
    Idle(window);
    Click(window, window.CommitButton());
    wc.Write("a.txt", "a changed\n");
    wc.Write("b.txt", "b changed\n");
    RescanNow(window);
    wc.Remove("b.txt");
    QCOMPARE(::symlink((wc / "a.txt").c_str(), (wc / "b.txt").c_str()), 0);

    bool checked = false;
    prompts_.WhileShown = [&] {
      std::set<const TListItemData*> held;
      for (const auto& rows : {window.Workspace().UnstagedRows(), window.Workspace().StagedRows()})
        held.insert(rows.begin(), rows.end());
      for (const TFileChangesListBox* list : {&window.SourceFiles(), &window.CommitFiles()})
        for (const TListItemData* row : list->Model().Rows()) QVERIFY(held.count(row));
      checked = true;
    };
    Select(window.SourceFiles(), {"a.txt", "b.txt"});
    prompts_.Answers.push_back(true);
    window.Action(TAction::RevertChanges).trigger();
    prompts_.WhileShown = nullptr;
    QVERIFY(checked);
    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Warning);
    QCOMPARE(prompts_.Take(), Lines{"'b.txt' is a symbolic link; it was left as it is"});
    QCOMPARE(wc.Read("a.txt"), std::string("a\n"));
    QCOMPARE(Names(window.SourceFiles()), Lines{"b.txt"});
  }

  // A listed file edited or deleted after the scan: a click on its row, or a
  // move to it by keyboard, shows a notice in the view instead of content,
  // and its "Rescan" rescans.
  void ARowWhoseFileChangedSinceTheScanShowsANotice() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    wc.Write("a.txt", "edited since\n");
    wc.Remove("b.txt");
    TFileChangesListBox& list = window.SourceFiles();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.Model().index(0)).center());
    QCOMPARE(window.DiffView().Notice(),
             QStringLiteral("a.txt changed since the last scan: Rescan"));
    QCOMPARE(window.DiffView().Rows().size(), size_t{0});
    QTest::keyClick(list.viewport(), Qt::Key_Down);
    QCOMPARE(window.DiffView().Notice(),
             QStringLiteral("b.txt changed since the last scan: Rescan"));
    QVERIFY(prompts_.Messages.empty());
    emit window.DiffView().RescanRequested();
    Idle(window);
    QCOMPARE(Names(list), Lines{"a.txt"});
  }

  void QuittingWhileBusyClosesWhenTheWorkEnds() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    Open(window, wc.Path());
    auto connection = connect(&window.Runner(), &TWindowRunner::Starting, this, [&] {
      QVERIFY(window.Action(TAction::Quit).isEnabled());
      window.Action(TAction::Quit).trigger();
      QVERIFY(window.isVisible());  // not while the work runs
    });
    window.Rescan();
    disconnect(connection);
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.Workspace().IsLoaded());
  }

 private:
  void Show(TfrmMain& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }

  ScriptedPrompts prompts_;
};

PELTO_UI_TEST(MainWindowTest);

}  // namespace pelto::ui::test

#include "MainWindowTest.moc"
