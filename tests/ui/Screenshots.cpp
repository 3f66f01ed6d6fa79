// Pictures of the main window for the README, rendered offscreen on
// scratch working copies: `pelto_screenshots OUTPUT-FOLDER [2x]`.
//   main-empty.png      started without a folder
//   main-statuses.png   every status in the unstaged list, a rename pair
//   main-staged.png     the staged list with the focus
//   main-inline.png     the inline view of a modified file at its second change
//   main-long-line.png  a change at the end of a long line, scrolled to it
//   main-2x.png         the main window drawn at device pixel ratio 2
//   main-revert.png     the revert question
//   main-unwatched.png  the status bar when changes are not watched
//   options.png         the options window, the folder menu's entry just added
//   update-question.png the update check's question over the main window
//   history.png         the history window: a multi-line comment, linked files shown
//   edit-comment.png    the edit comment dialog
//   side-by-side.png    the side-by-side window: changed pairs, a deletion, additions
// With 2x, at a device pixel ratio of 2 (a 192 dpi screen), only:
//   main-inline-2x.png  the inline view, as main-inline.png

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/BrowserWindow.h"
#include "ui/DiffView.h"
#include "ui/EditCommentDialog.h"
#include "ui/FileChangesListBox.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/RenameDialog.h"
#include "ui/Resources.h"
#include "ui/Scale.h"
#include "ui/SideBySideWindow.h"
#include "workspace/BrowserState.h"
#include "workspace/MainState.h"
#include "workspace/OptionsState.h"
#include "workspace/RenameState.h"
#include "workspace/UpdateCheck.h"
#include "workspace/Workspace.h"

using namespace pelto;
using namespace pelto::ui;

namespace {

std::string gOut;

void SavePicture(const QPixmap& picture, const char* name) {
  const std::string path = gOut + "/" + name;
  if (!picture.save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("%s\n", path.c_str());
}

void Save(QWidget& w, const char* name) {
  QApplication::processEvents();
  SavePicture(w.grab(), name);
}

// `w` drawn as on a screen of twice the pixels per inch.
void SaveAt2x(QWidget& w, const char* name) {
  QApplication::processEvents();
  QPixmap picture(w.size() * 2);
  picture.setDevicePixelRatio(2.0);
  picture.fill(Qt::white);
  w.render(&picture);
  SavePicture(picture, name);
}

// Offscreen windows have no frame: `content` drawn onto `onto` at `at`
// with a plain frame and a caption bar.
constexpr int kCaption = 24;
void DrawFramed(QPainter& p, QPoint at, const QPixmap& content, const QString& title) {
  const QSize size = content.deviceIndependentSize().toSize();
  const QRect frame(at.x() - 1, at.y() - kCaption - 1, size.width() + 2,
                    size.height() + kCaption + 2);
  p.fillRect(frame, QColor(80, 80, 80));
  const QRect caption(at.x(), at.y() - kCaption, size.width(), kCaption);
  p.fillRect(caption, QColor(225, 225, 225));
  p.setPen(Qt::black);
  p.drawText(caption.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
  p.drawPixmap(at, content);
}

// A message box over the window, as it appears there.
void SaveWithBox(QWidget& window, QMessageBox& box, const char* name) {
  QPixmap picture = window.grab();
  box.show();
  QApplication::processEvents();
  const QPixmap shown = box.grab();
  {
    QPainter p(&picture);
    const QPoint at((picture.width() - shown.width()) / 2,
                    (picture.height() - shown.height() + kCaption) / 2);
    DrawFramed(p, at, shown, box.windowTitle());
  }
  box.hide();
  SavePicture(picture, name);
}

// A pop-up menu opened at `at` (in `window`'s coordinates), over the window.
void SaveWithMenu(QWidget& window, QMenu& menu, QPoint at, const char* name) {
  QPixmap picture = window.grab();
  menu.popup(window.mapToGlobal(at));
  QApplication::processEvents();
  const QPixmap shown = menu.grab();
  // Inside the window, as the desktop keeps a menu on the screen.
  at.setX(std::min(at.x(), window.width() - shown.deviceIndependentSize().toSize().width() - 4));
  {
    QPainter p(&picture);
    p.fillRect(QRect(at + QPoint(3, 3), shown.deviceIndependentSize().toSize()),
               QColor(0, 0, 0, 60));
    p.drawPixmap(at, shown);
  }
  menu.hide();
  SavePicture(picture, name);
}

// Puts the inline view's cursor on row `first` and selects rows
// [first, last], as dragging over them does.
void SelectViewRows(TfrmDiffView& view, int first, int last) {
  TCodeList& code = view.CodeList();
  code.setFocus();
  code.selectionModel()->setCurrentIndex(code.model()->index(first, 0),
                                         QItemSelectionModel::ClearAndSelect);
  code.selectionModel()->select(
      QItemSelection(code.model()->index(first, 0), code.model()->index(last, 0)),
      QItemSelectionModel::Select);
}

// A dialog alone, in its frame.
void SaveFramed(QWidget& dialog, const char* name) {
  dialog.show();
  QApplication::processEvents();
  const QPixmap shown = dialog.grab();
  QPixmap picture(QSize(shown.width() + 2, shown.height() + kCaption + 2) *
                  shown.devicePixelRatio());
  picture.setDevicePixelRatio(shown.devicePixelRatio());
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    DrawFramed(p, QPoint(1, kCaption + 1), shown, dialog.windowTitle());
  }
  dialog.hide();
  SavePicture(picture, name);
}

std::string Lines(int n, std::initializer_list<int> changed = {}) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    bool edit = false;
    for (int c : changed) edit |= c == k;
    text += edit ? "    total += weight(item) * 2;  // changed\n"
                 : "    line " + std::to_string(k) + " of the function\n";
  }
  return text;
}

void Select(TFileChangesListBox& list, const std::string& name) {
  list.setFocus();
  for (int i = 0; i < list.Count(); ++i)
    if (list.Model().Row(i)->FileName == name) {
      list.selectionModel()->clearSelection();
      list.SetItemIndex(i);
      list.Select(i);
      emit list.Clicked();
      return;
    }
  std::fprintf(stderr, "no row %s\n", name.c_str());
  std::exit(1);
}

// A working copy whose lists hold every status.
void Prepare(const pelto::test::TempDir& wc) {
  wc.Write("src/main.cpp", Lines(120));
  wc.Write("src/util.cpp", "int util();\n");
  wc.Write("src/parser.cpp", "parse\n");
  wc.Write("docs/guide.md", "# Guide\n");
  wc.Write("old-name.txt", "renamed file\n");
  wc.Write("src/legacy.cpp", "legacy\n");
  wc.Write("README.md", "Project\n");
  wc.Write("notes.txt", "notes\n");
  std::string table = "// Weights of the items, by number.\nstatic const int kWeights[] = {";
  for (int k = 0; k < 500; ++k) table += std::to_string(k * 7 % 100) + ", ";
  const std::string tableEnd = "};\nint Weight(int item) { return kWeights[item]; }\n";
  wc.Write("src/weights.cpp", table + "99" + tableEnd);
  {
    TWorkspace w;
    w.OpenProject(wc.Path() + "/");
    w.Stage(w.UnstagedRows());
    TCommitRequest first;
    first.Comment = "First version";
    first.UserName = "Ann";
    w.Commit(first);
  }
  TWorkspace w;
  w.OpenProject(wc.Path() + "/");
  // A pending rename, and a staged rename modified after staging.
  w.RenameFile("old-name.txt", "new-name.txt");
  w.RenameFile("src\\legacy.cpp", "src\\modern.cpp");
  // A staged modification modified again; a staged new file modified again.
  wc.Write("src/parser.cpp", "parse better\n");
  wc.Write("src/lexer.cpp", "lex\n");
  w.Rescan();
  std::vector<TListItemData*> stage;
  for (TListItemData* r : w.UnstagedRows())
    if (r->FileName == "src\\parser.cpp" || r->FileName == "src\\lexer.cpp" ||
        r->FileName == "src\\modern.cpp" || r->FileName == "src\\legacy.cpp")
      stage.push_back(r);
  w.Stage(stage);
  wc.Write("src/parser.cpp", "parse best\n");
  wc.Write("src/lexer.cpp", "lex more\n");
  wc.Write("src/modern.cpp", "modern\n");
  // Modified, missing, new, and a staged deletion.
  wc.Write("src/main.cpp", Lines(120, {20, 60, 100}));
  wc.Remove("docs/guide.md");
  wc.Write("src/feature.cpp", "feature\n");
  wc.Write("src/weights.cpp", table + "98, 100" + tableEnd);
  wc.Remove("notes.txt");
  // Links are skipped, and the status bar says so.
  (void)::symlink("src/main.cpp", (wc / "latest.cpp").c_str());
  (void)::symlink("src", (wc / "sources").c_str());
  w.Rescan();
  for (TListItemData* r : w.UnstagedRows())
    if (r->FileName == "notes.txt") w.Stage(std::vector<TListItemData*>{r});
}

// A history of three commits, the newest with a comment of three lines
// that changed two files of six and renamed one.
void PrepareHistory(const pelto::test::TempDir& wc) {
  for (const char* name : {"src/main.cpp", "src/util.cpp", "src/parser.cpp", "docs/guide.md",
                           "README.md", "old-name.txt"})
    wc.Write(name, std::string(name) + "\n");
  TWorkspace w;
  w.OpenProject(wc.Path() + "/");
  auto commit = [&](const char* comment, const char* user) {
    w.Rescan();
    w.Stage(w.UnstagedRows());
    TCommitRequest r;
    r.Comment = comment;
    r.UserName = user;
    w.Commit(r);
  };
  commit("First version", "Ann");
  wc.Write("docs/guide.md", "# Guide\nHow to start\n");
  commit("Guide: how to start", "Bob");
  wc.Write("src/parser.cpp", "parse nested blocks\n");
  w.Rescan();
  w.RenameFile("old-name.txt", "new-name.txt");
  commit("Parser: handle nested blocks\nThe lexer keeps its state per block.\nRenamed the notes.",
         "Ann");
}

// A function before and after an edit: lines changed in place, a block
// removed, lines added.
void PrepareComparison(const pelto::test::TempDir& dir, TComparison& c) {
  dir.Write("before.cpp",
            "#include <vector>\n"
            "\n"
            "// Sums the weights of the items.\n"
            "int Total(const std::vector<Item>& items) {\n"
            "  int total = 0;\n"
            "  for (const Item& item : items)\n"
            "    total += weight(item);\n"
            "  if (total < 0)\n"
            "    total = 0;\n"
            "  log(\"total\", total);\n"
            "  return total;\n"
            "}\n"
            "\n"
            "int Count(const std::vector<Item>& items) {\n"
            "  return static_cast<int>(items.size());\n"
            "}\n");
  dir.Write("after.cpp",
            "#include <vector>\n"
            "\n"
            "// Sums the weights of the items, twice each.\n"
            "long Total(const std::vector<Item>& items) {\n"
            "  long total = 0;\n"
            "  for (const Item& item : items)\n"
            "    total += weight(item) * 2;\n"
            "  return total;\n"
            "}\n"
            "\n"
            "int Count(const std::vector<Item>& items) {\n"
            "  return static_cast<int>(items.size());\n"
            "}\n"
            "\n"
            "bool Empty(const std::vector<Item>& items) {\n"
            "  return items.empty();\n"
            "}\n");
  c.LeftTitle = "src/total.cpp (BEFORE)";
  c.LeftFileName = dir / "before.cpp";
  c.RightTitle = "src/total.cpp (AFTER)";
  c.RightFileName = dir / "after.cpp";
}

}  // namespace

int main(int argc, char** argv) {
  const bool twice = argc == 3 && std::strcmp(argv[2], "2x") == 0;
  if (argc != 2 && !twice) {
    std::fprintf(stderr, "usage: pelto_screenshots OUTPUT-FOLDER [2x]\n");
    return 2;
  }
  gOut = argv[1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (twice) qputenv("QT_SCALE_FACTOR", "2");
  static pelto::test::TempDir home;
  qputenv("PELTO_SETTINGS_DIR", (home.Path() + "/settings").c_str());
  qputenv("XDG_RUNTIME_DIR", home.Path().c_str());
  QApplication app(argc, argv);
  ReadScreenScale();
  pelto::test::TempDir wc;
  Prepare(wc);

  pelto::ui::test::ScriptedPrompts prompts;
  if (!twice) {
    TfrmMain window({}, &prompts);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    Save(window, "main-empty.png");
  }

  TfrmMain window({}, &prompts);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  window.activateWindow();
  window.OpenProject(wc.Path());
  while (window.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  Select(window.SourceFiles(), "new-name.txt");
  if (!twice) Save(window, "main-statuses.png");

  Select(window.CommitFiles(), "src\\parser.cpp");
  window.CommentMemo().setPlainText("Parser: handle nested blocks");
  if (!twice) Save(window, "main-staged.png");

  Select(window.SourceFiles(), "src\\main.cpp");
  window.DiffView().NextClick();
  window.DiffView().CodeList().setFocus();
  Save(window, twice ? "main-inline-2x.png" : "main-inline.png");
  if (twice) return 0;

  Select(window.SourceFiles(), "src\\weights.cpp");
  window.DiffView().CodeList().setFocus();
  Save(window, "main-long-line.png");

  Select(window.SourceFiles(), "new-name.txt");
  SaveAt2x(window, "main-2x.png");

  // The revert question over the window, as it appears there.
  Select(window.SourceFiles(), "src\\main.cpp");
  auto revert = QuestionBox(&window, "Warning",
                            TMainState::RevertQuestion(window.SourceFiles().SelectedRows()));
  SaveWithBox(window, *revert, "main-revert.png");

  // The first change of src/main.cpp staged from the inline view: the file
  // shows in both lists, the view stays on what is left unstaged.
  Select(window.SourceFiles(), "src\\main.cpp");
  TfrmDiffView& view = window.DiffView();
  const int firstChange = view.Navigation().Position();
  SelectViewRows(view, firstChange, firstChange + 1);
  window.Action(TAction::StageThisChange).trigger();
  view.NextClick();
  view.CodeList().setFocus();
  Save(window, "main-partly-staged.png");
  // The view's pop-up menu on the lines of the next change.
  const int nextChange = view.Navigation().Position();
  SelectViewRows(view, nextChange, nextChange + 1);
  emit view.CodeList().PopupRequested();
  const QRect lineRect = view.CodeList().visualRect(view.CodeList().model()->index(nextChange, 0));
  SaveWithMenu(window, window.DiffViewMenu(),
               view.CodeList().viewport()->mapTo(&window, QPoint(150, lineRect.bottom())),
               "main-line-menu.png");

  // Without notices of changes (here: past a limit of one watched folder):
  // the status bar says so.
  {
    TfrmMain unwatched({}, &prompts);
    unwatched.SetWatchLimit(1);
    unwatched.show();
    (void)QTest::qWaitForWindowExposed(&unwatched);
    unwatched.OpenProject(wc.Path());
    while (unwatched.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Select(unwatched.SourceFiles(), "new-name.txt");
    Save(unwatched, "main-unwatched.png");
  }

  // The options window, just after "Add / Update" (in the scratch home).
  TOptions options;
  options.UserName = "Ann Smith";
  options.EMail = "ann@example.org";
  options.ComparerType = ctBeyondCompare4;
  options.ComparerFileName = "/usr/bin/bcompare";
  TOptionsState form(options, {"/usr/bin/pelto", home.Path() + "/data/"});
  TfrmOptions optionsWindow(&window, prompts, form);
  optionsWindow.show();
  optionsWindow.AddUpdateFolderCommand().click();
  SaveFramed(optionsWindow, "options.png");

  // The update check's question.
  auto update =
      QuestionBox(&window, kQuestionCaption, DownloadQuestion("0.2.0"), TMessageKind::Information);
  SaveWithBox(window, *update, "update-question.png");

  // The history window with linked files shown, and the edit comment dialog.
  pelto::test::TempDir historyWc;
  PrepareHistory(historyWc);
  THistoryState historyState(historyWc.Path());
  TfrmHistory history(nullptr, prompts, historyState, options);
  history.show();
  while (!historyState.Loaded() || history.Busy() || history.Refreshes() == 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  history.ShowLinkedFiles().setChecked(true);
  while (history.Refreshes() < 2)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  history.Files().setCurrentIndex(history.Files().model()->index(3, 0));
  history.Comments().setFocus();
  SaveFramed(history, "history.png");
  TfrmEditComment edit(&history, historyState.CommentFields(0));
  SaveFramed(edit, "edit-comment.png");
  // The side-by-side window at its first change.
  pelto::test::TempDir compared;
  TComparison comparison;
  PrepareComparison(compared, comparison);
  TfrmFilesComparer sideBySide(&window, prompts, comparison);
  sideBySide.show();
  (void)QTest::qWaitFor([&] { return sideBySide.State().Loaded(); });
  sideBySide.Action(TSideBySideAction::NextChange).trigger();
  sideBySide.List(TSide::Left).setFocus();
  SaveFramed(sideBySide, "side-by-side.png");
  sideBySide.hide();

  // The files browser inside a folder, on a file.
  const auto rowOf = [](const TBrowserState& state, const std::string& name) {
    for (std::size_t i = 0; i < state.Rows().size(); ++i)
      if (state.Rows()[i].Name == name) return static_cast<int>(i);
    std::fprintf(stderr, "no browser row %s\n", name.c_str());
    std::exit(1);
  };
  TBrowserState browsing = TBrowserState::OfBase(window.Workspace());
  TfrmFilesBrowser browser(&window, prompts, browsing, false);
  browser.show();
  browser.SetCurrent(rowOf(browsing, "src"));
  QTest::keyClick(&browser.List(), Qt::Key_Return);
  browser.SetCurrent(rowOf(browsing, "parser.cpp"));
  SaveFramed(browser, "browser.png");

  // The browser picking what the rename wizard renames, and the rename
  // dialog for the file picked.
  TBrowserState picking = TBrowserState::OfBase(window.Workspace());
  TfrmFilesBrowser picker(&window, prompts, picking, true);
  picker.show();
  picker.SetCurrent(rowOf(picking, "src"));
  QTest::keyClick(&picker.List(), Qt::Key_Down);
  QTest::keyClick(&picker.List(), Qt::Key_Up);
  SaveFramed(picker, "browser-pick.png");
  const TPreselection selected = RenamePreselection("src/parser.cpp", false);
  TfrmRename rename(&window, "src/parser.cpp", selected.Start, selected.Length);
  SaveFramed(rename, "rename.png");
  return 0;
}
