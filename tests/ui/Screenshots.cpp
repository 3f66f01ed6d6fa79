// Pictures of the main window for the README, rendered offscreen on
// scratch working copies: `pelto_screenshots OUTPUT-FOLDER`.
//   main-empty.png      started without a folder
//   main-statuses.png   every status in the unstaged list, a rename pair
//   main-staged.png     the staged list with the focus
//   main-inline.png     the inline view of a modified file at its second change
//   main-revert.png     the revert question

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/Resources.h"
#include "ui/Scale.h"
#include "workspace/Workspace.h"

using namespace pelto;
using namespace pelto::ui;

namespace {

std::string gOut;

void Save(QWidget& w, const char* name) {
  QApplication::processEvents();
  const QPixmap picture = w.grab();
  const std::string path = gOut + "/" + name;
  if (!picture.save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("%s\n", path.c_str());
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
  wc.Remove("notes.txt");
  w.Rescan();
  for (TListItemData* r : w.UnstagedRows())
    if (r->FileName == "notes.txt") w.Stage(std::vector<TListItemData*>{r});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelto_screenshots OUTPUT-FOLDER\n");
    return 2;
  }
  gOut = argv[1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static pelto::test::TempDir home;
  qputenv("PELTO_SETTINGS_DIR", (home.Path() + "/settings").c_str());
  qputenv("XDG_RUNTIME_DIR", home.Path().c_str());
  QApplication app(argc, argv);
  ReadScreenScale();
  pelto::test::TempDir wc;
  Prepare(wc);

  pelto::ui::test::ScriptedPrompts prompts;
  {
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
  Save(window, "main-statuses.png");

  Select(window.CommitFiles(), "src\\parser.cpp");
  window.CommentMemo().setPlainText("Parser: handle nested blocks");
  Save(window, "main-staged.png");

  Select(window.SourceFiles(), "src\\main.cpp");
  window.DiffView().NextClick();
  window.DiffView().CodeList().setFocus();
  Save(window, "main-inline.png");

  // The revert question over the window, as it appears there.
  Select(window.SourceFiles(), "src\\main.cpp");
  QPixmap picture = window.grab();
  auto box =
      QuestionBox(&window, "Warning", "Are you shure to revert changes from:\r\n\r\nsrc\\main.cpp");
  box->show();
  QApplication::processEvents();
  const QPixmap question = box->grab();
  {
    // Offscreen windows have no frame: a plain one with the box's caption.
    constexpr int kCaption = 24;
    QPainter p(&picture);
    const QPoint at((picture.width() - question.width()) / 2,
                    (picture.height() - question.height() + kCaption) / 2);
    const QRect frame(at.x() - 1, at.y() - kCaption - 1, question.width() + 2,
                      question.height() + kCaption + 2);
    p.fillRect(frame, QColor(80, 80, 80));
    const QRect caption(at.x(), at.y() - kCaption, question.width(), kCaption);
    p.fillRect(caption, QColor(225, 225, 225));
    p.setPen(Qt::black);
    p.drawText(caption.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, box->windowTitle());
    p.drawPixmap(at, question);
  }
  box->hide();
  const std::string path = gOut + "/main-revert.png";
  picture.save(QString::fromStdString(path));
  std::printf("%s\n", path.c_str());
  return 0;
}
