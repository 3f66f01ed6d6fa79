// Part of a file from the main window's inline view: lines selected and
// staged by key, the change under the cursor unstaged and reverted (the
// question answered No, then Yes), the file kept in view where it was, and
// a binary file refused with a message. The repository is read back through
// a fresh workspace after each step.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "Rows.h"
#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "engine/uListBoxData.h"
#include "platform/Files.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

// Every row a fresh workspace reads, with the staged row's content:
// "unstaged lsModifiedAfterStaging a.txt", "staged ... a.txt [bytes]".
Lines StatusOf(const std::string& dir) {
  TWorkspace w;
  w.OpenProject(dir + "/");
  Lines lines;
  for (const TListItemData* r : w.UnstagedRows())
    lines.push_back(std::string("unstaged ") + StatusName(r->Status) + " " + r->FileName);
  for (const TListItemData* r : w.StagedRows())
    lines.push_back(std::string("staged ") + StatusName(r->Status) + " " + r->FileName + " [" +
                    std::string(r->After.Content().Bytes()) + "]");
  return lines;
}

// `name` committed as `committed`, then written as `working`.
void Prepare(const pelto::test::TempDir& wc, const std::string& name, const std::string& committed,
             const std::string& working) {
  wc.Write(name, committed);
  {
    TWorkspace w;
    w.OpenProject(wc.Path() + "/");
    w.Stage(w.UnstagedRows());
    w.CommitStaged({"first", "", "", 0});
  }
  wc.Write(name, working);
}

void Idle(const TfrmMain& window) {
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 30000);
}

// Shows row `index` of `list` in the view, as a click does.
void ShowRow(TFileChangesListBox& list, int index) {
  list.setFocus(Qt::OtherFocusReason);
  list.selectionModel()->clearSelection();
  list.SetItemIndex(index);
  list.Select(index);
  emit list.Clicked();
}

// The view's rows of `kind`, in order.
std::vector<int> RowsOf(const TfrmDiffView& view, std::uint8_t kind) {
  std::vector<int> rows;
  for (size_t i = 0; i < view.Rows().size(); ++i)
    if (view.Rows()[i].Kind == kind) rows.push_back(static_cast<int>(i));
  return rows;
}

// Selects rows [first, last] of the view with the cursor on `first`, and
// gives the view the focus.
void SelectLines(TfrmDiffView& view, int first, int last) {
  TCodeList& code = view.CodeList();
  code.setFocus(Qt::OtherFocusReason);
  QItemSelectionModel& selection = *code.selectionModel();
  selection.setCurrentIndex(code.model()->index(first, 0), QItemSelectionModel::ClearAndSelect);
  selection.select(QItemSelection(code.model()->index(first, 0), code.model()->index(last, 0)),
                   QItemSelectionModel::Select);
}

// The cursor on row `row` of the view, nothing selected.
void PutCursor(TfrmDiffView& view, int row) {
  TCodeList& code = view.CodeList();
  code.setFocus(Qt::OtherFocusReason);
  code.selectionModel()->setCurrentIndex(code.model()->index(row, 0), QItemSelectionModel::Clear);
}

Lines VisibleActions(const QMenu& menu) {
  Lines shown;
  for (const QAction* a : menu.actions())
    if (a->isVisible() && !a->isSeparator()) shown.push_back(a->text().toStdString());
  return shown;
}

}  // namespace

}  // namespace pelto::ui::test

namespace QTest {
template <>
inline char* toString(const std::vector<std::string>& lines) {
  std::string text = "{";
  for (const std::string& l : lines) text += "\n  \"" + l + "\"";
  return qstrdup((text + " }").c_str());
}
}  // namespace QTest

namespace pelto::ui::test {

class LineStagingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    prompts_ = ScriptedPrompts();
    platform::RemoveTree(CurrentSettingsLocation().StateDir);
  }

  void SelectedLinesStagedByKeyThenTheChangeUnstaged() {
    pelto::test::TempDir wc;
    const std::string committed = NumberedLines(200);
    Prepare(wc, "a.txt", committed, NumberedLines(200, {100, 150}));
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    ShowRow(window.SourceFiles(), 0);
    TfrmDiffView& view = window.DiffView();
    QCOMPARE(VisibleActions(window.DiffViewMenu()),
             (Lines{"Stage Selected Lines", "Stage This Change", "Revert Selected Lines...",
                    "Revert This Change..."}));

    // The second change at the top, its two lines selected with the
    // unchanged line before them.
    view.NextClick();
    const std::vector<int> removed = RowsOf(view, rkDeleted);
    QCOMPARE(removed.size(), size_t{2});
    SelectLines(view, removed[1] - 1, removed[1] + 1);
    const int scrolled = view.CodeList().verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QVERIFY(window.Action(TAction::StageSelectedLines).isEnabled());
    QTest::keyClick(&view.CodeList(), Qt::Key_S);

    QCOMPARE(StatusOf(wc.Path()),
             (Lines{"unstaged lsModifiedAfterStaging a.txt",
                    "staged lsModifiedAfterStaging a.txt [" + NumberedLines(200, {150}) + "]"}));
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Staged 2 lines of a.txt"));
    // The file stays in view where it was, with what is left unstaged.
    QCOMPARE(view.ShownList(), static_cast<const void*>(&window.SourceFiles()));
    QCOMPARE(RowsOf(view, rkDeleted).size(), size_t{1});
    QCOMPARE(view.CodeList().verticalScrollBar()->value(), scrolled);

    // In the staged row's view: the change under the cursor goes back.
    ShowRow(window.CommitFiles(), 0);
    QCOMPARE(VisibleActions(window.DiffViewMenu()),
             (Lines{"Unstage Selected Lines", "Unstage This Change"}));
    PutCursor(view, RowsOf(view, rkAdded).front());
    QVERIFY(!window.Action(TAction::UnstageSelectedLines).isEnabled());
    QTest::keyClick(&view.CodeList(), Qt::Key_U, Qt::ShiftModifier);
    QCOMPARE(StatusOf(wc.Path()), Lines{"unstaged lsModified a.txt"});
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Unstaged 2 lines of a.txt"));
    QVERIFY(prompts_.Take().empty());
  }

  void RevertThisChangeAsksFirstAndNoChangesNothing() {
    pelto::test::TempDir wc;
    Prepare(wc, "a.txt", "a\nb\nc\nd\ne\n", "a\nB\nc\nD\ne\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    ShowRow(window.SourceFiles(), 0);
    TfrmDiffView& view = window.DiffView();
    // On an unchanged line there is no change to revert.
    PutCursor(view, 0);
    QVERIFY(!window.Action(TAction::RevertThisChange).isEnabled());
    PutCursor(view, RowsOf(view, rkAdded).back());

    prompts_.Answers = {false};
    QTest::keyClick(&view.CodeList(), Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(prompts_.Questions,
             Lines{"Revert 2 lines of a.txt?\r\n\r\nThe working file loses these changes."});
    QCOMPARE(prompts_.QuestionLooks.back().Default, QMessageBox::No);
    QCOMPARE(platform::ReadFile(wc.Path() + "/a.txt"), std::string("a\nB\nc\nD\ne\n"));

    // A write that fails leaves the file as it was, and in view.
    prompts_.Answers = {true};
    platform::fault::FailNth(platform::fault::Op::Write, 1);
    QTest::keyClick(&view.CodeList(), Qt::Key_R, Qt::ShiftModifier);
    platform::fault::Reset();
    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Error);
    prompts_.Take();
    QCOMPARE(platform::ReadFile(wc.Path() + "/a.txt"), std::string("a\nB\nc\nD\ne\n"));
    QCOMPARE(view.ShownList(), static_cast<const void*>(&window.SourceFiles()));

    prompts_.Answers = {true};
    PutCursor(view, RowsOf(view, rkAdded).back());
    QTest::keyClick(&view.CodeList(), Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(platform::ReadFile(wc.Path() + "/a.txt"), std::string("a\nB\nc\nd\ne\n"));
    QCOMPARE(StatusOf(wc.Path()), Lines{"unstaged lsModified a.txt"});
    QCOMPARE(window.LastDoneLabel().text(), QStringLiteral("Reverted 2 lines of a.txt"));
    QCOMPARE(RowsOf(view, rkAdded).size(), size_t{1});
  }

  void PartOfABinaryFileIsRefusedWithAMessage() {
    pelto::test::TempDir wc;
    Prepare(wc, "b.bin", std::string("\0\1\2\n", 4), std::string("\0\1\3\n", 4));
    TfrmMain window({}, &prompts_);
    Show(window);
    window.OpenProject(wc.Path());
    Idle(window);
    ShowRow(window.SourceFiles(), 0);
    const Lines before = StatusOf(wc.Path());
    for (TAction a :
         {TAction::StageSelectedLines, TAction::StageThisChange, TAction::RevertThisChange}) {
      QVERIFY(window.Action(a).isEnabled());
      window.Action(a).trigger();
    }
    QCOMPARE(prompts_.Take(),
             (Lines{"'b.bin' is a binary file: only the whole file can be staged",
                    "'b.bin' is a binary file: only the whole file can be staged",
                    "'b.bin' is a binary file: only the whole file can be reverted"}));
    QVERIFY(prompts_.Questions.empty());
    QCOMPARE(window.DiffView().ShownList(), static_cast<const void*>(&window.SourceFiles()));
    QCOMPARE(StatusOf(wc.Path()), before);
    QCOMPARE(platform::ReadFile(wc.Path() + "/b.bin"), std::string("\0\1\3\n", 4));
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

PELTO_UI_TEST(LineStagingTest);

}  // namespace pelto::ui::test

#include "LineStagingTest.moc"
