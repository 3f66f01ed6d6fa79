// The main window in daily use, driven by keys and read from its status
// bar: the keys that spare the mouse, the comment through every rescan,
// what the status bar says after each command, scan warnings without a
// box, the questions' looks, the commit's author, the menus and their keys
// as one table, and the layout remembered between sessions.

#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "engine/uPeltoEngine.h"
#include "platform/Files.h"
#include "settings/SettingsPaths.h"
#include "settings/WindowLayout.h"
#include "support/TestSupport.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

// Collects each row's FileName in the model's row order, so a test can compare a list's whole
// contents and their order with one QCOMPARE.
Lines Names(const TFileChangesListBox& list) {
  Lines names;
  for (const TListItemData* r : list.Model().Rows()) names.push_back(r->FileName);
  return names;
}

// QTRY_VERIFY_WITH_TIMEOUT keeps processing events while it polls Busy(), so the window's work can
// finish; the test fails if it is still busy after 30000 ms. Every check that reads the result of
// a command comes after this call.
void Idle(const TfrmMain& window) {
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 30000);
}

// Gives `list` the focus with its row `index` current and alone selected.
void Focus(TFileChangesListBox& list, int index) {
  // The list takes the focus first. The selection is then cleared before SetItemIndex and Select,
  // so `index` ends up current and is the only selected row, whatever an earlier step left
  // selected.
  list.setFocus(Qt::OtherFocusReason);
  list.selectionModel()->clearSelection();
  list.SetItemIndex(index);
  list.Select(index);
}

// Load reads the repository from disk, so this separate engine sees the versions the window
// committed. Last() is what the callers check for null before reading Comment or UserName.
const TMyContaner* Newest(TPelto_Engine& engine) {
  engine.Load();
  return engine.Store->Last();
}

}  // namespace

// Drives a real TfrmMain. Questions and messages go to `prompts_` rather than to message boxes, so
// answers are queued in advance and the texts are read back afterwards.
class DailyUseTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before each test slot. Resetting `prompts_` drops the answers and records of
  // the previous slot. Removing the state directory keeps a layout saved by one test from changing
  // the next.
  void init() {
    prompts_ = ScriptedPrompts();
    platform::RemoveTree(CurrentSettingsLocation().StateDir);
  }

  void KeysDoWhatTheMouseDoes() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    // The window gets `prompts_`, so any question it asks takes the next queued answer and is
    // recorded in Questions.
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);

    // Enter on a row stages it, as a double-click does.
    Focus(window.SourceFiles(), 0);
    QTest::keyClick(&window.SourceFiles(), Qt::Key_Return);
    Idle(window);
    QCOMPARE(Names(window.CommitFiles()), Lines{"a.txt"});
    Focus(window.CommitFiles(), 0);
    // Key_Enter on the staged list unstages, so this step and the Return on the unstaged list
    // cover both Enter keys.
    QTest::keyClick(&window.CommitFiles(), Qt::Key_Enter);
    Idle(window);
    QCOMPARE(window.CommitFiles().Count(), 0);

    // Alt+C opens the Commands menu with the row commands of the list that
    // last had the focus, though the menu bar has it now.
    Focus(window.SourceFiles(), 1);
    QMenu* commands = window.menuBar()->findChild<QMenu*>("mmiCommands");
    QVERIFY(commands);
    // Alt+C is sent to the window itself; the enabled checks below need the row commands of the
    // unstaged list, which last had the focus.
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(commands->isVisible());
    for (TAction a : {TAction::ShowChanges, TAction::ShowHistory, TAction::AddToCommit,
                      TAction::RevertChanges, TAction::AddToIgnore})
      QVERIFY2(window.Action(a).isEnabled(), window.Action(a).text().toUtf8().constData());
    QTest::keyClick(commands, Qt::Key_Escape);
    QTRY_VERIFY(!commands->isVisible());
    Show(window);  // the offscreen platform leaves no window active after a menu

    // F5 rescans from anywhere in the window.
    wc.Write("c.txt", "c\n");
    // F5 goes to the list, a child widget, so the shortcut must work with the focus inside the
    // window and not only on it.
    QTest::keyClick(&window.SourceFiles(), Qt::Key_F5);
    Idle(window);
    QCOMPARE(Names(window.SourceFiles()), (Lines{"a.txt", "b.txt", "c.txt"}));

    // Ctrl+Enter in the comment commits; a plain Enter is a new line.
    Focus(window.SourceFiles(), 0);
    QTest::keyClick(&window.SourceFiles(), Qt::Key_Return);
    Idle(window);
    window.CommentMemo().setFocus();
    QTest::keyClicks(&window.CommentMemo(), "first");
    QTest::keyClick(&window.CommentMemo(), Qt::Key_Return);
    QTest::keyClicks(&window.CommentMemo(), "line two");
    // The plain Return between the two keyClicks becomes the "\n" in the stored comment
    // "first\nline two"; Ctrl+Return commits.
    QTest::keyClick(&window.CommentMemo(), Qt::Key_Return, Qt::ControlModifier);
    Idle(window);
    // No message was shown during the commit, so it went through without an error.
    QVERIFY(prompts_.Messages.empty());
    TPelto_Engine engine(wc.Path() + "/");
    const TMyContaner* version = Newest(engine);
    QVERIFY(version);
    QCOMPARE(version->Comment, std::string("first\nline two"));
    QCOMPARE(window.CommentMemo().toPlainText(), QString());
  }

  void TheCommentSurvivesTheRescanAStaleRepositoryAsksFor() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    // The comment is typed before the outside change, so the checks below show it outlives both
    // the offered rescan and the later F5.
    QTest::keyClicks(&window.CommentMemo(), "typed before");
    // Another program stages a file meanwhile: the window's staging is
    // refused, and the rescan it offers keeps the comment.
    {
      // The second workspace lives only inside these braces, so it is gone before the window tries
      // to stage.
      TWorkspace other;
      other.OpenProject(wc.Path() + "/");
      // UnstagedRows()[1] is b.txt, the second of the two files, so the repository now has b.txt
      // staged by someone else.
      other.Stage(std::vector<TListItemData*>{other.UnstagedRows()[1]});
    }
    // The single queued answer, true, accepts the rescan question counted below.
    prompts_.Answers.push_back(true);
    Focus(window.SourceFiles(), 0);
    QTest::keyClick(&window.SourceFiles(), Qt::Key_Return);
    Idle(window);
    QCOMPARE(prompts_.Questions.size(), size_t{1});
    QVERIFY(QString::fromStdString(prompts_.Questions[0]).contains("rescan and try again"));
    // After the rescan only b.txt, staged by the other workspace, is in the staged list.
    QCOMPARE(Names(window.CommitFiles()), Lines{"b.txt"});
    QCOMPARE(window.CommentMemo().toPlainText(), QStringLiteral("typed before"));
    QTest::keyClick(&window, Qt::Key_F5);
    Idle(window);
    QCOMPARE(window.CommentMemo().toPlainText(), QStringLiteral("typed before"));
  }

  void TheStatusBarSaysWhatHappened() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("sub/b.txt", "b\n");
    wc.Write("c.txt", "c\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    // Before a project is opened, the summary label and the empty-list text are both empty
    // strings.
    QCOMPARE(window.ListsLabel().text(), QString());
    QCOMPARE(window.SourceFiles().EmptyText(), QString());
    window.OpenProject(wc.Path());
    Idle(window);
    QCOMPARE(window.ListsLabel().text(),
             QStringLiteral(
                 "3 unstaged, 0 staged - no repository here yet: the first commit creates one"));
    QCOMPARE(window.CommitFiles().EmptyText(), QStringLiteral("No changes"));
    // Names show with '/'.
    QCOMPARE(window.SourceFiles().Model().data(window.SourceFiles().Model().index(2)).toString(),
             QStringLiteral("sub/b.txt"));

    Focus(window.SourceFiles(), 0);
    // Rows 0 and 1 (a.txt, c.txt) are selected, giving "Staged 2 files"; sub/b.txt stays as the 1
    // unstaged file after the commit.
    window.SourceFiles().Select(1);
    window.Action(TAction::AddToCommit).trigger();
    Idle(window);
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Staged 2 files"));
    window.CommentMemo().setPlainText("two");
    window.Action(TAction::Commit).trigger();
    Idle(window);
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Committed version 1: 2 files"));
    QCOMPARE(window.ListsLabel().text(), QStringLiteral("1 unstaged, 0 staged"));

    // Changing the committed a.txt makes it reappear as the first unstaged row after the rescan.
    wc.Write("a.txt", "changed\n");
    window.Rescan();
    Idle(window);
    Focus(window.SourceFiles(), 0);
    QCOMPARE(Names(window.SourceFiles()).front(), std::string("a.txt"));
    // The revert asks first; the queued true answers Yes, and the recorded looks of that question
    // are checked below.
    prompts_.Answers.push_back(true);
    window.Action(TAction::RevertChanges).trigger();
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Reverted 1 file"));
    // The revert question: its caption, the warning icon, No as default.
    QCOMPARE(prompts_.QuestionCaptions, Lines{"Warning"});
    QCOMPARE(prompts_.QuestionLooks[0].Icon, QMessageBox::Warning);
    QCOMPARE(prompts_.QuestionLooks[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(prompts_.QuestionLooks[0].Default, QMessageBox::No);
  }

  void ScanWarningsStayInTheStatusBar() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    for (const char* name : {"l1", "l2", "l3"})
      QCOMPARE(::symlink("a.txt", (wc / name).c_str()), 0);
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(window.WarningsLabel().text(), QStringLiteral("3 symbolic links skipped"));
    QVERIFY(window.WarningDetailsButton().isVisible());
    QTest::mouseClick(&window.WarningDetailsButton(), Qt::LeftButton);
    // The details dialog and its list are found by object name. QTRY waits until the dialog is
    // actually visible after the click.
    auto* details = window.findChild<QDialog*>("dlgScanWarnings");
    QVERIFY(details);
    QTRY_VERIFY(details->isVisible());
    QCOMPARE(details->findChild<QListView*>("lvScanWarnings")->model()->rowCount(), 3);
    details->close();
    // Gone once the links are.
    for (const char* name : {"l1", "l2", "l3"}) wc.Remove(name);
    QTest::keyClick(&window, Qt::Key_F5);
    Idle(window);
    QVERIFY(window.WarningsLabel().isHidden());
    QVERIFY(window.WarningDetailsButton().isHidden());
    QVERIFY(prompts_.Messages.empty());
  }

  void ACommitTakesTheOptionsAuthor() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    TOptions options;
    // AssignTo copies the window's current options into the local one. Only name and e-mail
    // change, and ChangeOptions applies them before the project opens.
    window.Options().AssignTo(options);
    options.UserName = "Ann Author";
    options.EMail = "ann@example.org";
    window.State().ChangeOptions(options);
    window.OpenProject(wc.Path());
    Idle(window);
    Focus(window.SourceFiles(), 0);
    window.Action(TAction::AddToCommit).trigger();
    Idle(window);
    window.CommentMemo().setPlainText("by Ann");
    window.Action(TAction::Commit).trigger();
    Idle(window);
    TPelto_Engine engine(wc.Path() + "/");
    const TMyContaner* version = Newest(engine);
    QVERIFY(version);
    QCOMPARE(version->UserName, std::string("Ann Author"));
    QCOMPARE(version->EMail, std::string("ann@example.org"));
  }

  void ADamagedRepositoryRefusesCommits() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "one\n");
    {
      // Inside these braces a workspace makes one real commit, so the repository exists with a
      // first version before History.txt is overwritten.
      TWorkspace w;
      w.OpenProject(wc.Path() + "/");
      w.Stage(w.UnstagedRows());
      TCommitRequest first;
      first.Comment = "first";
      first.UserName = "Ann";
      w.Commit(first);
    }
    // A bad history file plus a new b.txt gives the window something to stage while the repository
    // is damaged.
    wc.Write(".Pelto/History.txt", "garbage\r\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    QVERIFY(window.Workspace().IsLoaded());
    // The status bar says what is wrong and what to do.
    QVERIFY(window.ProblemsLabel().isVisible());
    QVERIFY(window.ProblemsLabel().text().contains("History.txt"));
    QVERIFY(window.ProblemsLabel().text().contains("repair"));
    // Looking and staging still work; committing and reverting do not.
    QVERIFY(!window.CommitButton().isEnabled());
    QVERIFY(!window.Action(TAction::Commit).isEnabled());
    QVERIFY(!window.ChangeLastCommitButton().isEnabled());
    Focus(window.SourceFiles(), 0);
    QVERIFY(!window.Action(TAction::RevertChanges).isEnabled());
    QVERIFY(window.Action(TAction::AddToCommit).isEnabled());
    // Ctrl+Return is sent even though Commit is disabled. The check after it requires that
    // .Pelto/Objects/2.dat was not written.
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    Idle(window);
    QVERIFY(!platform::FileExists(wc / ".Pelto/Objects/2.dat"));
  }

  // Every menu, its items in order with their keys, and the pop-up menus,
  // as one table: a key added, lost or given twice shows here.
  void MenusAndKeysAsOneTable() {
    TfrmMain window({}, &prompts_);
    Lines shown;
    // Adds a title line, then one line per item indented by two spaces: "  -" for a separator, and
    // each shortcut in brackets. PortableText keeps the key names the same whatever the platform.
    auto add = [&](const QString& title, const QMenu& menu) {
      shown.push_back(title.toStdString());
      for (const QAction* a : menu.actions()) {
        if (a->isSeparator()) {
          shown.push_back("  -");
          continue;
        }
        std::string line = "  " + a->text().toStdString();
        for (const QKeySequence& key : a->shortcuts())
          line += " [" + key.toString(QKeySequence::PortableText).toStdString() + "]";
        shown.push_back(line);
      }
    };
    for (const QAction* a : window.menuBar()->actions()) add(a->text(), *a->menu());
    add("pop-up of the unstaged list", window.SourceFilesMenu());
    add("pop-up of the staged list", window.CommitFilesMenu());
    add("pop-up of the inline view", window.DiffViewMenu());
    // An empty QMenu adds only the "buttons" heading; the Rescan and Commit actions, which no menu
    // lists, follow it.
    add("buttons", QMenu());
    for (TAction a : {TAction::Rescan, TAction::Commit}) {
      std::string line = "  " + window.Action(a).text().toStdString();
      for (const QKeySequence& key : window.Action(a).shortcuts())
        line += " [" + key.toString(QKeySequence::PortableText).toStdString() + "]";
      shown.push_back(line);
    }
    const Lines expected = {
        "&Repository",
        "  Create New",
        "  Open Existing",
        "  Recent Projects",
        "  -",
        "  Explorer Working Copy [Ctrl+E]",
        "  Browse Files [Ctrl+B]",
        "  History [Ctrl+H]",
        "  -",
        "  Quit",
        "&Edit",
        "  Options [F12]",
        "&Commands",
        "  Show Changes",
        "  Show History",
        "  -",
        "  Add To Ignore",
        "  Add To Commit",
        "  Revert Changes",
        "  Remove From Commit",
        "  Rename Wizard... [F9]",
        "  -",
        "  Update Cache",
        "&Help",
        "  Check Update",
        "  About...",
        "pop-up of the unstaged list",
        "  Show Changes",
        "  Show History",
        "  -",
        "  Add To Ignore",
        "  Add To Commit",
        "  Revert Changes",
        "  Rename Wizard... [F9]",
        "pop-up of the staged list",
        "  Show Changes",
        "  Show History",
        "  -",
        "  Remove From Commit",
        "pop-up of the inline view",
        "  Stage Selected Lines [S]",
        "  Stage This Change [Shift+S]",
        "  Unstage Selected Lines [U]",
        "  Unstage This Change [Shift+U]",
        "  -",
        "  Revert Selected Lines... [R]",
        "  Revert This Change... [Shift+R]",
        "buttons",
        "  Rescan [F5]",
        "  Commit [Ctrl+Return] [Ctrl+Enter]",
    };
    // Comparing the whole list means one changed, missing or duplicated key fails here, together
    // with the order of the items.
    QCOMPARE(shown, expected);
  }

  void TheLayoutIsRememberedPerUser() {
    {
      TfrmMain window({}, &prompts_);
      Show(window);
      // Size and splitter positions are set before close, which writes them to the state directory
      // checked just below.
      window.resize(1000, 640);
      window.MainSplitter().setSizes({250, 750});
      window.ViewSplitter().setSizes({400, 150});
      window.close();
    }
    // StateDir is joined directly with the file name, so it ends in a separator.
    const std::string file = CurrentSettingsLocation().StateDir + "WindowLayout.txt";
    QVERIFY(platform::ReadFile(file).find("MainWindow.Splitter1=250,") != std::string::npos);
    TfrmMain again({}, &prompts_);
    Show(again);
    QCOMPARE(again.size(), QSize(1000, 640));
    QCOMPARE(again.MainSplitter().sizes().front(), 250);
    QCOMPARE(again.ViewSplitter().sizes().back(), 150);
    // The comment panel sits on a splitter: a short window keeps the view.
    again.resize(1000, 300);
    // The splitter updates after the resize is processed, so QTRY polls until the view's pane is
    // larger than zero.
    QTRY_VERIFY(again.ViewSplitter().sizes().front() > 0);
  }

 private:
  // The window must be exposed and then active before keyClick events reach the focused widget.
  void Show(TfrmMain& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }

  // One instance is shared by every slot and reset by init.
  ScriptedPrompts prompts_;
};

PELTO_UI_TEST(DailyUseTest);

}  // namespace pelto::ui::test

#include "DailyUseTest.moc"
