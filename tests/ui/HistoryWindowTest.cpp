// The history window driven as a user drives it on a real repository: the
// commits and their row heights, a burst of clicks reading the files once,
// "Show Linked Files", the commands of both menus with their refusals, the
// edit comment dialog, one file's history, painting of the grey inherited
// rows, and the main window rescanning after the history changed.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "support/TestSupport.h"
#include "ui/EditCommentDialog.h"
#include "ui/FileChangesListBox.h"
#include "ui/FilesHistoryListBox.h"
#include "ui/Fonts.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/Resources.h"
#include "workspace/HistorySession.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using pelto::test::TempDir;

// Rescan runs first so that files written since the last scan show up among the unstaged rows that
// are then staged and committed together.
void CommitAll(TWorkspace& w, const std::string& comment) {
  w.Rescan();
  w.Stage(w.UnstagedRows());
  w.CommitStaged({comment, "ann", "ann@example.org", 0});
}

// Version 1: ten files; version 2 changes f1 and f2 (two of ten).
void TenFiles(const TempDir& dir) {
  // Files f0 to f9 hold "file 0" to "file 9". Version 1's comment has three lines, and that is
  // what gives its row a height of 60 later.
  for (int i = 0; i < 10; ++i) dir.Write("f" + std::to_string(i), "file " + std::to_string(i));
  TWorkspace w;
  w.OpenProject(dir.Path());
  CommitAll(w, "first\nof three\nlines");
  dir.Write("f1", "one changed");
  dir.Write("f2", "two changed");
  CommitAll(w, "second");
}

// Members are built in declaration order, so State and Options exist before Window takes
// references to them, and they outlive it. The constructor waits up to 30 s for the load to finish
// and then for at least one refresh. Each test therefore starts with both lists filled.
struct Opened {
  THistoryState State;
  TOptions Options;
  TfrmHistory Window;
  Opened(const TempDir& dir, IPrompts& prompts, std::string followed = {})
      : State(dir.Path(), std::move(followed)), Window(nullptr, prompts, State, Options) {
    Window.show();
    QTRY_VERIFY_WITH_TIMEOUT(State.Loaded() && !Window.Busy(), 30000);
    QTRY_VERIFY(Window.Refreshes() > 0);
  }
};

// Picks commit row `row` and waits for its files.
void Pick(TfrmHistory& w, int row) {
  // Finishes only when the state reports that commit's files as read, because FilesCommit is
  // compared with the same row number that was set as current.
  w.Comments().setCurrentIndex(w.Comments().model()->index(row, 0));
  QTRY_COMPARE(w.State().FilesCommit(), row);
}

void PickFile(TfrmHistory& w, const std::string& name) {
  const auto& files = w.State().Files();
  // The view's rows are taken to follow State().Files() index for index, so the matching state
  // index is used as the view row.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].Name == name) {
      w.Files().setCurrentIndex(w.Files().model()->index(static_cast<int>(i), 0));
      return;
    }
  // QFAIL returns only from this helper. The test is marked failed, but the caller goes on.
  QFAIL(name.c_str());
}

std::vector<std::string> FileNames(const TfrmHistory& w) {
  std::vector<std::string> names;
  QAbstractItemModel* m = w.Files().model();
  for (int i = 0; i < m->rowCount(); ++i)
    names.push_back(m->index(i, 0).data().toString().toStdString());
  return names;
}

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenOpen(const std::function<void(T&)>& act) {
  // The zero timer runs once the event loop spins, which happens inside the modal exec started by
  // the caller's next statement. The callback then finds the first visible top-level widget of
  // type T. `act` is copied into the lambda, so the caller's function object may be gone by then.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return act(*d);
    QFAIL("the dialog did not open");
  });
}

QFont CrispFont() {
  QFont f = FixedFont();
  // With antialiasing off, glyph pixels carry exactly the pen colour, so the exact colour
  // comparisons in NameHas can match.
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Whether any pixel of the row's name band has `color`.
bool NameHas(const THistoryFileRow& row, const QColor& color) {
  const TFilesHistoryDelegate delegate(Resources().Files(), nullptr);
  QImage image(300, 18, QImage::Format_ARGB32);
  // Magenta is none of the colours checked, so any pixel that matches was painted by the delegate.
  image.fill(Qt::magenta);
  QPainter p(&image);
  delegate.PaintRow(p, QRect(0, 0, 300, 18), CrispFont(), row, 0, false, false, false);
  p.end();
  // Only columns 18 to 299 are scanned, so whatever is drawn in the first 18 pixels does not
  // count.
  for (int x = 18; x < 300; ++x)
    for (int y = 0; y < 18; ++y)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

}  // namespace

class HistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test slot, so scripted answers, files and recorded messages never carry over
  // between tests.
  void init() { prompts_ = ScriptedPrompts(); }

  void ListsCommitsAndReadsTheFilesOnceForABurstOfClicks() {
    TempDir dir;
    TenFiles(dir);
    Opened h(dir, prompts_);
    QCOMPARE(h.Window.windowTitle(), QString::fromStdString("History - [" + dir.Path() + "/]"));
    QAbstractItemModel& commits = *h.Window.Comments().model();
    // Commits are listed newest first: row 0 is revision 2.
    QCOMPARE(commits.rowCount(), 2);
    QCOMPARE(commits.headerData(0, Qt::Horizontal).toString(), QString("Revision"));
    QCOMPARE(commits.index(0, 0).data().toString(), QString("2"));
    // A three-line comment makes a row three lines tall.
    QCOMPARE(h.Window.Comments().visualRect(commits.index(1, 3)).height(), 60);
    // A one-line comment gives 20 pixels, so the three-line comment in row 1 gives 3 × 20 = 60.
    QCOMPARE(h.Window.Comments().visualRect(commits.index(0, 3)).height(), 20);
    // The newest commit is shown at first, and only f1 and f2 changed in it.
    QCOMPARE(FileNames(h.Window), (std::vector<std::string>{"f1", "f2"}));

    const int before = h.Window.Refreshes();
    // Five current-row changes happen with no event processing between them. Exactly one refresh
    // must follow, for the last pick, row 1 (version 1), whose ten files were all added there.
    for (int row : {1, 0, 1, 0, 1}) h.Window.Comments().setCurrentIndex(commits.index(row, 0));
    QTRY_VERIFY(h.Window.Refreshes() > before);
    QCOMPARE(h.Window.Refreshes(), before + 1);
    QCOMPARE(h.Window.Files().model()->rowCount(), 10);

    // Linked files: all ten for the second commit, eight of them grey.
    Pick(h.Window, 0);
    h.Window.ShowLinkedFiles().setChecked(true);
    QTRY_COMPARE(h.Window.Files().model()->rowCount(), 10);
    int grey = 0;
    // Inherited counts as 0 or 1. The result is 10 linked files minus the 2 changed in version 2,
    // giving 8.
    for (const THistoryFileRow& r : h.State.Files()) grey += r.Inherited;
    QCOMPARE(grey, 8);
    h.Window.ShowLinkedFiles().setChecked(false);
    QTRY_COMPARE(h.Window.Files().model()->rowCount(), 2);
  }

  void InheritedRowsAreGrey() {
    // Inherited stays true while Color changes. The pixels checked follow Color alone: Grey
    // 0x808080, Black 000000, Green 008000, Red FF0000.
    THistoryFileRow row{"d\\a.txt", "d/a.txt", 5, "", 9, THistoryTextColor::Grey, true};
    QVERIFY(NameHas(row, QColor(0x80, 0x80, 0x80)));
    QVERIFY(!NameHas(row, QColor(0, 0, 0)));
    row.Color = THistoryTextColor::Black;
    QVERIFY(NameHas(row, QColor(0, 0, 0)));
    row.Color = THistoryTextColor::Green;
    QVERIFY(NameHas(row, QColor(0x00, 0x80, 0x00)));
    row.Color = THistoryTextColor::Red;
    QVERIFY(NameHas(row, QColor(0xFF, 0x00, 0x00)));
  }

  void TheFilesMenuCommands() {
    TempDir dir;
    TenFiles(dir);
    Opened h(dir, prompts_);
    TfrmHistory& w = h.Window;
    // Nothing current: the file commands are off.
    QVERIFY(!w.Action(THistoryAction::RemoveFile).isEnabled());

    // Version 2 is current, so this is the f1 that holds "one changed".
    PickFile(w, "f1");
    w.Execute(THistoryAction::ShowInformation);
    QCOMPARE(prompts_.Messages.size(), std::size_t{1});
    QCOMPARE(prompts_.Messages[0].Caption, std::string("Information for 'f1'"));
    QVERIFY(prompts_.Messages[0].Text.starts_with("FileName: 'f1'\n\rFilePath: ''\n\r"));
    // Take empties the recorded messages, so later size checks start from zero.
    prompts_.Take();

    // The queued path answers the save prompt. The written content is version 2's f1.
    prompts_.Files.push_back(dir / "saved");
    w.Execute(THistoryAction::SaveContent);
    QCOMPARE(dir.Read("saved"), std::string("one changed"));

    // An inherited row shows nothing.
    w.ShowLinkedFiles().setChecked(true);
    QTRY_COMPARE(w.Files().model()->rowCount(), 10);
    PickFile(w, "f5");
    // No message is recorded for a linked row.
    w.Execute(THistoryAction::ShowChanges);
    QVERIFY(prompts_.Messages.empty());

    // The first commit's f1 is still used by the second: refused, plainly.
    Pick(w, 1);
    // Linked files are still shown for version 1. f5's removal is refused with a warning that
    // names version 2, and the list keeps its ten rows.
    PickFile(w, "f5");
    w.Execute(THistoryAction::RemoveFile);
    QCOMPARE(prompts_.Messages.size(), std::size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Warning);
    QVERIFY(prompts_.Messages[0].Text.find("version 2 still uses that content") !=
            std::string::npos);
    prompts_.Take();
    QCOMPARE(w.Files().model()->rowCount(), 10);

    // Removed at once, and on disk.
    Pick(w, 0);
    w.ShowLinkedFiles().setChecked(false);
    QTRY_COMPARE(w.Files().model()->rowCount(), 2);
    PickFile(w, "f2");
    w.Execute(THistoryAction::RemoveFile);
    // No QTRY here: the list must already be updated when Execute returns.
    QCOMPARE(FileNames(w), std::vector<std::string>{"f1"});
    // A separate session on the same path reads one file for version 2, so the removal reached the
    // disk.
    THistorySession fresh(dir.Path());
    QCOMPARE(fresh.Files(fresh.Version(2), false).size(), std::size_t{1});
    QVERIFY(h.State.ChangedRepository());
  }

  void CopyAndEditTheComment() {
    TempDir dir;
    TenFiles(dir);
    Opened h(dir, prompts_);
    TfrmHistory& w = h.Window;
    Pick(w, 1);
    w.Execute(THistoryAction::CopyComment);
    // The clipboard gets the whole three-line comment, newlines included.
    QCOMPARE(QApplication::clipboard()->text(), QString("first\nof three\nlines"));

    WhenOpen<TfrmEditComment>([](TfrmEditComment& d) {
      QVERIFY(d.Cancel().isDefault());
      QVERIFY(!d.Ok().isDefault());
      QCOMPARE(d.Text().toPlainText(), QString("first\nof three\nlines"));
      // The padded name, 10:00:01 and the text with a trailing newline are set here. They are
      // checked after OK against "bob", 10:00:00 and a 20-pixel row.
      d.UserName().setText("  bob ");
      d.Date().setDate(QDate(2024, 3, 5));
      d.Time().setTime(QTime(10, 0, 1));
      d.Text().setPlainText("one line now\n");
      d.Ok().click();
    });
    // The dialog runs modally inside Execute, and the callback queued above fills it in and clicks
    // OK.
    w.Execute(THistoryAction::EditComment);
    const QModelIndex row = w.Comments().model()->index(1, 0);
    // Column 1 holds the date and column 2 the user. The second set in the dialog does not appear.
    QCOMPARE(w.Comments().model()->index(1, 1).data().toString(), QString("2024-03-05 10:00:00"));
    QCOMPARE(w.Comments().model()->index(1, 2).data().toString(), QString("bob"));
    QTRY_COMPARE(w.Comments().visualRect(row).height(), 20);

    // Reopened: the time at two seconds; Cancel keeps everything.
    WhenOpen<TfrmEditComment>([](TfrmEditComment& d) {
      // After reopening, the dialog's time is 10:00:00 and the name is trimmed.
      QCOMPARE(d.Time().time(), QTime(10, 0, 0));
      QCOMPARE(d.UserName().text(), QString("bob"));
      d.UserName().setText("carl");
      d.Cancel().click();
    });
    w.Execute(THistoryAction::EditComment);
    // After Cancel, a fresh session still reads "bob" for version 1.
    QCOMPARE(THistorySession(dir.Path()).Info(1).UserName, std::string("bob"));
  }

  void OneFilesHistorySelectsTheFile() {
    TempDir dir;
    TenFiles(dir);
    // Following f1 still lists both commits, since f1 changed in each.
    Opened h(dir, prompts_, "f1");
    QCOMPARE(h.Window.Comments().model()->rowCount(), 2);
    Pick(h.Window, 1);
    // When a commit is picked, the followed file's row becomes the current row of the files list.
    const int followed = h.State.FollowedRow();
    QVERIFY(followed >= 0);
    QCOMPARE(h.Window.Files().currentIndex().row(), followed);
    QCOMPARE(h.State.Files()[static_cast<std::size_t>(followed)].Name, std::string("f1"));
  }

  void EscapeCloses() {
    TempDir dir;
    TenFiles(dir);
    Opened h(dir, prompts_);
    QTest::keyClick(&h.Window, Qt::Key_Escape);
    QVERIFY(!h.Window.isVisible());
  }

  // Shift+F10 on a row of either change list opens its pop-up menu; its
  // Show History opens the history of that one file.
  void ShowHistoryFromEitherListsPopupMenu() {
    TempDir dir;
    TenFiles(dir);
    // f1 and f2 are rewritten after the two commits, so both show as unstaged. Staging unstaged
    // row 1 must leave f1 in the source list and f2 in the commit list, as the loop checks.
    dir.Write("f1", "one again");
    dir.Write("f2", "two again");
    TfrmMain main({}, &prompts_);
    main.show();
    main.OpenProject(dir.Path());
    QTRY_VERIFY_WITH_TIMEOUT(!main.Busy() && main.Workspace().IsLoaded(), 30000);
    main.Workspace().Stage(std::vector<TListItemData*>{main.Workspace().UnstagedRows()[1]});
    main.Rescan();
    QTRY_VERIFY_WITH_TIMEOUT(!main.Busy(), 30000);
    const struct {
      TFileChangesListBox* List;
      QMenu* Menu;
      std::string Name;
    } cases[] = {{&main.SourceFiles(), &main.SourceFilesMenu(), "f1"},
                 {&main.CommitFiles(), &main.CommitFilesMenu(), "f2"}};
    for (const auto& c : cases) {
      QCOMPARE(c.List->Count(), 1);
      QCOMPARE(c.List->Model().Row(0)->FileName, c.Name);
      // The offscreen platform leaves no window active after a dialog.
      main.activateWindow();
      // Shift+F10 is sent to the focused list, so the window must be active and the list must hold
      // the focus first.
      QVERIFY(QTest::qWaitForWindowActive(&main));
      c.List->setFocus(Qt::OtherFocusReason);
      QTRY_VERIFY(c.List->hasFocus());
      // Row 0 is made both current and selected, so the menu acts on that one file.
      c.List->SetItemIndex(0);
      c.List->Select(0);
      std::string caption;
      int commits = -1;
      QMenu* menu = c.Menu;
      // Queued before the key press, this runs inside the menu's own event loop. It finds Show
      // History, queues the history window's callback and presses Return. `caption` and `commits`
      // are captured by reference, and the loop reads them after the key click.
      QTimer::singleShot(0, [&, menu] {
        QTRY_VERIFY(menu->isVisible());
        QAction* show = nullptr;
        for (QAction* a : menu->actions())
          if (a->text() == "Show History") show = a;
        QVERIFY(show && show->isEnabled());
        WhenOpen<TfrmHistory>([&](TfrmHistory& h) {
          QTRY_VERIFY_WITH_TIMEOUT(h.State().Loaded() && h.Refreshes() > 0, 30000);
          caption = h.windowTitle().toStdString();
          commits = h.Comments().model()->rowCount();
          h.close();
        });
        menu->setActiveAction(show);
        QTest::keyClick(menu, Qt::Key_Return);
      });
      QTest::keyClick(c.List, Qt::Key_F10, Qt::ShiftModifier);
      // QTRY waits, because the caption is only filled once the history window has opened and
      // loaded.
      QTRY_COMPARE(caption, "History of '" + c.Name + "' - [" + dir.Path() + "/]");
      QCOMPARE(commits, 2);
    }
    QVERIFY(prompts_.Messages.empty());
  }

  // The main window rescans after the history window rewrote a version:
  // what is staged and the comment typed stay, and the commit goes through.
  void TheMainWindowLearnsOfTheRewrite() {
    TempDir dir;
    TenFiles(dir);
    // f3 is the only change staged. After the history window drops f2 from version 2, it must
    // still be the only staged row.
    dir.Write("f3", "three changed");
    TfrmMain main({}, &prompts_);
    main.show();
    main.OpenProject(dir.Path());
    QTRY_VERIFY_WITH_TIMEOUT(!main.Busy() && main.Workspace().IsLoaded(), 30000);
    main.Workspace().Stage(main.Workspace().UnstagedRows());
    main.CommentMemo().setPlainText("typed");
    WhenOpen<TfrmHistory>([](TfrmHistory& h) {
      QTRY_VERIFY_WITH_TIMEOUT(h.State().Loaded() && h.Refreshes() > 0, 30000);
      // The history window opens on the newest commit, version 2, where f2 is listed.
      PickFile(h, "f2");
      h.Execute(THistoryAction::RemoveFile);
      h.close();
    });
    // Triggering the action opens the history window, and the queued callback runs while it is up.
    // After it closes, the main window rescans.
    main.Action(TAction::History).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!main.Busy(), 30000);
    QCOMPARE(main.CommentMemo().toPlainText(), QString("typed"));
    QCOMPARE(main.Workspace().StagedRows().size(), std::size_t{1});
    main.Commit();
    QTRY_VERIFY_WITH_TIMEOUT(!main.Busy(), 30000);
    // On failure, the first recorded message's text is reported.
    QVERIFY2(prompts_.Messages.empty(),
             prompts_.Messages.empty() ? "" : prompts_.Messages[0].Text.c_str());
    // The commit made after the rewrite becomes version 3.
    QCOMPARE(THistorySession(dir.Path()).NewestVersion(), 3);
  }

 private:
  // Passed by reference to every window a test opens. It supplies scripted answers and records
  // messages.
  ScriptedPrompts prompts_;
};

PELTO_UI_TEST(HistoryWindowTest);

}  // namespace pelto::ui::test

#include "HistoryWindowTest.moc"
