// The main window keeps up with the working copy by itself: a file edited
// under it shows after the changes settle, with the comment, the
// selection, the current row and the row the view shows kept; without
// notices it says so once and rescans when it gets the focus back. Every
// wait is bounded.

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <algorithm>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "platform/Files.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "workspace/Rows.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

Lines Names(const std::vector<TListItemData*>& rows) {
  Lines names;
  for (const TListItemData* r : rows) names.push_back(StoredName(*r));
  return names;
}

bool Lists(const TFileChangesListBox& list, const std::string& name) {
  const Lines names = Names(list.Model().Rows());
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A working copy whose files are committed, then changed.
void Prepare(const pelto::test::TempDir& wc) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) wc.Write(name, "one\ntwo\n");
  TWorkspace w;
  w.OpenProject(wc.Path() + "/");
  w.Stage(w.UnstagedRows());
  TCommitRequest first;
  first.Comment = "first";
  w.Commit(first);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) wc.Write(name, "one\nTWO\nthree\n");
}

}  // namespace

class MainWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    prompts_ = ScriptedPrompts();
    platform::RemoveTree(CurrentSettingsLocation().StateDir);
  }

  void AFileEditedUnderTheWindowShowsByItselfKeepingThePlace() {
    pelto::test::TempDir wc;
    Prepare(wc);
    TfrmMain window({"open=" + wc.Path()}, &prompts_);
    Show(window);
    QTRY_VERIFY_WITH_TIMEOUT(window.Workspace().IsLoaded() && !window.Busy(), 30000);
    QVERIFY(!window.WatchLabel().isVisible());
    TFileChangesListBox& list = window.SourceFiles();
    QCOMPARE(Names(list.Model().Rows()), (Lines{"a.txt", "b.txt", "c.txt"}));

    // b.txt and c.txt selected, b.txt current and shown; a comment typed.
    list.setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.Model().index(1)).center());
    list.Select(2);
    QCOMPARE(list.SelectedCount(), 2);
    const size_t shownRows = window.DiffView().Rows().size();
    QVERIFY(shownRows > 0);
    window.DiffView().RestorePosition(QPoint(0, 0), 2);
    QCOMPARE(window.DiffView().CursorRow(), 2);
    QTest::keyClicks(&window.CommentMemo(), "typed");

    // Another program adds a file and edits one.
    const TListItemData* untouched = list.Model().Rows()[0];
    wc.Write("e.txt", "new\n");
    wc.Write("sub/d.txt", "one\n");
    QTRY_VERIFY_WITH_TIMEOUT(Lists(list, "e.txt") && Lists(list, "sub\\d.txt") && !window.Busy(),
                             10000);
    QCOMPARE(list.Count(), 5);
    // Only the names the notices gave were looked at again: a.txt's row is
    // the one the last scan made.
    QCOMPARE(list.Model().Rows()[0], untouched);
    QCOMPARE(window.CommentMemo().toPlainText(), QStringLiteral("typed"));
    QCOMPARE(Names(list.SelectedRows()), (Lines{"b.txt", "c.txt"}));
    QVERIFY(list.CurrentRow());
    QCOMPARE(StoredName(*list.CurrentRow()), std::string("b.txt"));
    QCOMPARE(window.DiffView().Rows().size(), shownRows);
    QCOMPARE(window.DiffView().CursorRow(), 2);
    QVERIFY(prompts_.Messages.empty());

    // The repository's own writes (staging rewrites the index) start no rescan.
    window.AddToCommit();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 10000);
    QVERIFY(Lists(window.CommitFiles(), "b.txt"));
    QCoreApplication::processEvents();
    QVERIFY(!window.SettleTimerActive());
  }

  void WithoutNoticesItSaysSoOnceAndRescansOnTheFocus() {
    pelto::test::TempDir wc;
    Prepare(wc);
    TfrmMain window({}, &prompts_);
    // The root and sub: one folder too many.
    window.SetWatchLimit(1);
    Show(window);
    window.OpenProject(wc.Path());
    QTRY_VERIFY_WITH_TIMEOUT(window.Workspace().IsLoaded() && !window.Busy(), 30000);
    const QString line = QStringLiteral(
        "Changes are not watched: the system's limit of watched folders is reached "
        "(fs.inotify.max_user_watches); the window rescans when it gets the focus");
    QCOMPARE(window.WatchLabel().text(), line);
    QVERIFY(window.WatchLabel().isVisible());
    QVERIFY(prompts_.Messages.empty());

    wc.Write("e.txt", "new\n");
    window.FocusRegained();
    QTRY_VERIFY_WITH_TIMEOUT(Lists(window.SourceFiles(), "e.txt") && !window.Busy(), 10000);
    // Said once: the same one line after the rescan, in one place.
    int saying = 0;
    for (const QLabel* label : window.statusBar()->findChildren<QLabel*>())
      if (label->isVisible() && label->text().contains(QStringLiteral("not watched"))) ++saying;
    QCOMPARE(saying, 1);
    QCOMPARE(window.WatchLabel().text(), line);
    QVERIFY(prompts_.Messages.empty());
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

PELTO_UI_TEST(MainWatchTest);

}  // namespace pelto::ui::test

#include "MainWatchTest.moc"
