// The desktop program's speed targets, offscreen, each as a ratio against
// its peer measured in the same run (medians):
//   - a rescan of the workflow benchmarks' 5,000-file tree in the window
//     against `pelto-cli status` on the same tree (both read every file);
//   - filling the unstaged list with the 50,000 rows of a working copy of
//     new files and painting one screen, against the scan that made them;
//   - showing a 100,000-line file with 1% of its lines changed in the
//     inline view (click to painted) against `pelto-cli diff` of it;
//   - the side-by-side window of two 20,000-line files with 1,000 changed
//     pairs, built and painted, against `pelto-cli diff --side-by-side`;
//   - staging and unstaging all 50,000 rows of the new files' list in the
//     window: the longest time the window's thread went without handling
//     its events (the command, the rows moved, both lists painted), against
//     a budget of 0.2 s; the whole time to both lists painted is shown too;
//   - the history window of 1,000 commits opened and one screen painted,
//     and one file's history over them, against `pelto-cli log`;
//   - the window's rescan of the one file a watcher named after an edit in
//     a committed working copy of 50,000 files, against a whole scan of the
//     clean tree (the workspace's two Rescan calls).
//
//   pelto_bench_ui [runs [only]]   (pelto-cli is taken from beside this program;
//                                   only: rescan, fill, inline, sbs, stage,
//                                   history or incremental)

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SourceGen.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/uOptions.h"
#include "support/RepoBuilder.h"
#include "support/RunProcess.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/Scale.h"
#include "ui/SideBySideWindow.h"
#include "workspace/Workspace.h"

namespace {

using namespace pelto;
using test::ProcessResult;

std::string gCli;
std::map<std::string, std::string> gEnv;

ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir = {}) {
  ProcessResult r = test::RunProcess(argv, {}, gEnv, dir);
  if (r.ExitCode != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s\n", r.ExitCode, argv[0].c_str(), r.Err.c_str());
    std::exit(1);
  }
  return r;
}

void Sh(const std::string& command, const std::string& dir = {}) {
  Run({"sh", "-c", command}, dir);
}

// A reader leaves a working file that changed in the last few
// milliseconds to settle before it reads it (a write may still be going
// on). Work timed right after a change would measure that pause, which a
// user never meets: the window rescans once changes have settled for half
// a second. Each timed scan therefore starts a little after the change.
void LetSettle() {
  QThread::msleep(50);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int over = 0;
void Report(const char* label, const std::vector<double>& a, const std::vector<double>& b,
            double target) {
  const double ratio = Median(a) / Median(b);
  over += ratio > target;
  std::printf("%-62s %8.4fs / %8.4fs = %6.3fx  (target %.2fx)%s\n", label, Median(a), Median(b),
              ratio, target, ratio > target ? "  OVER" : "");
  std::fflush(stdout);
}

double Seconds(const QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The longest time the thread's event loop went without running while it
// was watched: how long a user would find the window frozen. A timer that
// fires as often as it can stands for the user's input.
class BlockWatch {
 public:
  BlockWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  // Seconds of the longest stretch since Start.
  double Stop() {
    Tick();
    timer_.stop();
    return static_cast<double>(longest_) / 1e9;
  }

 private:
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Answers nothing and shows nothing: a benchmark has no one to ask.
class SilentPrompts : public ui::IPrompts {
 public:
  void Message(ui::TMessageKind, const std::string& text) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                        const std::string&) override {
    return std::nullopt;
  }
  bool OpenUrl(const std::string&) override { return false; }
};

// Waits until the window's long work has completed, sleeping between
// events as the window's own loop does. (The overload with a time limit
// ignores WaitForMoreEvents: it would spin a core the work then lacks.)
void WaitIdle(const ui::TfrmMain& window) {
  while (window.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool Open(ui::TfrmMain& window, const std::string& dir) {
  window.OpenProject(dir);
  WaitIdle(window);
  return window.Workspace().IsLoaded();
}

void ShowWindow(QWidget& w) {
  w.resize(1200, 800);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) std::exit(1);
}

// The rescan of a committed tree whose files were all touched.
void RescanTarget(const std::string& work, int runs) {
  const std::string tree = work + "/tree";
  bench::GenerateSourceTree(tree);
  Run({gCli, "add", "-A"}, tree);
  Run({gCli, "commit", "-m", "first"}, tree);
  const std::string touch = "find . -path ./.Pelto -prune -o -type f -exec touch {} +";
  SilentPrompts prompts;
  ui::TfrmMain window({}, &prompts);
  ShowWindow(window);
  if (!Open(window, tree)) std::exit(1);
  std::vector<double> cli, rescan;
  for (int i = 0; i < runs; ++i) {
    Sh(touch, tree);
    LetSettle();
    cli.push_back(Run({gCli, "status", "--porcelain"}, tree).WallSeconds);
    Sh(touch, tree);
    LetSettle();
    QElapsedTimer t;
    t.start();
    window.Rescan();
    WaitIdle(window);
    window.repaint();
    rescan.push_back(Seconds(t));
  }
  Report("window rescan, 5,000 files / pelto-cli status", rescan, cli, 1.2);
}

// A working copy of 50,000 new files.
std::string NewFilesTree(const std::string& work) {
  const std::string tree = work + "/new";
  if (platform::DirectoryExists(tree)) return tree;
  // Written by the shell: 50,000 synchronous writes would take minutes.
  platform::CreateDirectories(tree);
  Sh("for d in $(seq 0 99); do mkdir dir$d; for f in $(seq 0 499); do "
     "printf 'file %d\\n' $f > dir$d/file$f.txt; done; done",
     tree);
  return tree;
}

// 50,000 new files: the list filled and one screen painted, against the scan.
void FillTarget(const std::string& work, int runs) {
  const std::string tree = NewFilesTree(work);
  ui::TFileChangesListBox list(ui::Resources().Files());
  ShowWindow(list);
  std::vector<double> scan, fill;
  for (int i = 0; i < runs; ++i) {
    TWorkspace workspace;
    QElapsedTimer t;
    t.start();
    workspace.OpenProject(tree + "/");
    scan.push_back(Seconds(t));
    t.restart();
    list.Fill(workspace.UnstagedRows());
    list.viewport()->repaint();
    fill.push_back(Seconds(t));
    if (list.Count() != 50000) {
      std::fprintf(stderr, "expected 50,000 rows, got %d\n", list.Count());
      std::exit(1);
    }
    list.Clear();
  }
  Report("fill 50,000 rows and paint / the scan that made them", fill, scan, 0.25);
}

// A 100,000-line file, 1% of its lines changed: click to painted.
void InlineTarget(const std::string& work, int runs) {
  const std::string dir = work + "/big";
  bench::SourceGen gen(7);
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) lines.push_back(gen.Line());
  auto text = [&](bool edited) {
    std::string t;
    for (int i = 0; i < 100000; ++i) {
      t += lines[static_cast<size_t>(i)];
      if (edited && i % 100 == 37) t += " // edited";
      t += '\n';
    }
    return t;
  };
  platform::CreateDirectories(dir);
  platform::WriteFileAtomic(dir + "/big.c", text(false));
  Run({gCli, "add", "-A"}, dir);
  Run({gCli, "commit", "-m", "first"}, dir);
  platform::WriteFileAtomic(dir + "/big.c", text(true));

  SilentPrompts prompts;
  ui::TfrmMain window({}, &prompts);
  ShowWindow(window);
  if (!Open(window, dir)) std::exit(1);
  ui::TFileChangesListBox& list = window.SourceFiles();
  const QPoint row = list.visualRect(list.Model().index(0)).center();
  std::vector<double> cli, show;
  for (int i = 0; i < runs; ++i) {
    cli.push_back(Run({gCli, "diff", "big.c"}, dir).WallSeconds);
    window.DiffView().ResetShownRow();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
    window.DiffView().repaint();
    show.push_back(Seconds(t));
    if (window.DiffView().Navigation().Count() != 1000) {
      std::fprintf(stderr, "expected 1,000 changes, got %d\n",
                   window.DiffView().Navigation().Count());
      std::exit(1);
    }
  }
  Report("inline view of 100,000 lines, click to painted / pelto-cli diff", show, cli, 1.5);
}

// All 50,000 rows staged and unstaged again through the window's commands,
// each timed from the command to both lists painted.
void StageTarget(const std::string& work, int runs) {
  const std::string tree = NewFilesTree(work);
  SilentPrompts prompts;
  ui::TfrmMain window({}, &prompts);
  ShowWindow(window);
  if (!Open(window, tree)) std::exit(1);
  std::vector<double> stage, unstage, stageBlocked, unstageBlocked, budget;
  BlockWatch watch;
  auto timed = [&](ui::TFileChangesListBox& from, TAction action, std::vector<double>& whole,
                   std::vector<double>& blocked) {
    from.setFocus();
    from.selectAll();
    QElapsedTimer t;
    t.start();
    watch.Start();
    window.Action(action).trigger();
    WaitIdle(window);
    window.SourceFiles().viewport()->repaint();
    window.CommitFiles().viewport()->repaint();
    blocked.push_back(watch.Stop());
    whole.push_back(Seconds(t));
  };
  for (int i = 0; i < runs; ++i) {
    timed(window.SourceFiles(), TAction::AddToCommit, stage, stageBlocked);
    if (window.CommitFiles().Count() != 50000) {
      std::fprintf(stderr, "expected 50,000 staged rows, got %d\n", window.CommitFiles().Count());
      std::exit(1);
    }
    timed(window.CommitFiles(), TAction::RemoveFromCommit, unstage, unstageBlocked);
    if (window.SourceFiles().Count() != 50000) {
      std::fprintf(stderr, "expected 50,000 unstaged rows, got %d\n", window.SourceFiles().Count());
      std::exit(1);
    }
    budget.push_back(0.2);
  }
  Report("stage 50,000 rows, longest block of the window / 0.2 s", stageBlocked, budget, 1.0);
  Report("unstage 50,000 rows, longest block of the window / 0.2 s", unstageBlocked, budget, 1.0);
  std::printf("%-62s %8.4fs\n", "stage 50,000 rows, command to both lists painted", Median(stage));
  std::printf("%-62s %8.4fs\n", "unstage 50,000 rows, command to both lists painted",
              Median(unstage));
}

// Two 20,000-line files, every twentieth line changed (1,000 changed
// pairs): the window opened, filled and painted, against pelto-cli's
// side-by-side output of the same change.
void SideBySideTarget(const std::string& work, int runs) {
  const std::string dir = work + "/sbs";
  bench::SourceGen gen(11);
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) lines.push_back(gen.Line());
  auto text = [&](bool edited) {
    std::string t;
    for (int i = 0; i < 20000; ++i) {
      t += lines[static_cast<size_t>(i)];
      if (edited && i % 20 == 7) t += " + 1";
      t += '\n';
    }
    return t;
  };
  platform::CreateDirectories(dir);
  platform::WriteFileAtomic(dir + "/big.c", text(false));
  Run({gCli, "add", "-A"}, dir);
  Run({gCli, "commit", "-m", "first"}, dir);
  platform::WriteFileAtomic(dir + "/big.c", text(true));
  // The window compares files as "Show Changes" writes them.
  TComparison comparison;
  comparison.LeftTitle = "big.c (BEFORE)";
  comparison.LeftFileName = work + "/big-before.c";
  comparison.RightTitle = "big.c (AFTER)";
  comparison.RightFileName = dir + "/big.c";
  platform::WriteFileAtomic(comparison.LeftFileName, text(false));

  SilentPrompts prompts;
  std::vector<double> cli, window;
  for (int i = 0; i < runs; ++i) {
    cli.push_back(Run({gCli, "diff", "--side-by-side", "big.c"}, dir).WallSeconds);
    QElapsedTimer t;
    t.start();
    ui::TfrmFilesComparer w(nullptr, prompts, comparison);
    w.resize(1200, 800);
    w.show();
    while (!w.State().Loaded() && w.Summary().isEmpty())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.repaint();
    window.push_back(Seconds(t));
    if (w.State().Changes().size() != 1000) {
      std::fprintf(stderr, "expected 1,000 changes, got %zu\n", w.State().Changes().size());
      std::exit(1);
    }
  }
  Report("side-by-side window, 1,000 pairs / pelto-cli diff --side-by-side", window, cli, 1.5);
}

// 1,000 commits over 200 files, each changing two of them; one file
// changed in every fifth commit. The window opened, its commits and the
// newest commit's files read, and painted; then the same for that one
// file's history. Both against `pelto-cli log` of the whole history (the
// window's first-show delay is left out: it is there on purpose).
void HistoryTarget(const std::string& work, int runs) {
  const std::string dir = work + "/history";
  std::vector<test::VersionFiles> versions(1000);
  for (int f = 0; f < 200; ++f)
    versions[0]["src\\file" + std::to_string(f) + ".c"] = "int f" + std::to_string(f) + ";\n";
  versions[0]["followed.c"] = "int followed;\n";
  for (int v = 1; v < 1000; ++v) {
    for (int k = 0; k < 2; ++k)
      versions[static_cast<size_t>(v)]["src\\file" + std::to_string((v * 7 + k * 13) % 200) +
                                       ".c"] = "int v" + std::to_string(v) + ";\n";
    if (v % 5 == 0)
      versions[static_cast<size_t>(v)]["followed.c"] = "int followed" + std::to_string(v) + ";\n";
  }
  test::WriteVersions(dir, versions);

  SilentPrompts prompts;
  TOptions options;
  std::vector<double> cli, whole, one;
  auto open = [&](const std::string& followed, std::size_t commits) {
    QElapsedTimer t;
    t.start();
    THistoryState state(dir, followed);
    ui::TfrmHistory w(nullptr, prompts, state, options);
    w.resize(1000, 700);
    w.show();
    w.LoadNow();
    while (!state.Loaded() || w.Busy() || w.Refreshes() == 0)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.repaint();
    const double seconds = Seconds(t);
    if (state.Commits().size() != commits) {
      std::fprintf(stderr, "expected %zu commits, got %zu\n", commits, state.Commits().size());
      std::exit(1);
    }
    return seconds;
  };
  for (int i = 0; i < runs; ++i) {
    cli.push_back(Run({gCli, "log"}, dir).WallSeconds);
    whole.push_back(open({}, 1000));
    one.push_back(open("followed.c", 200));
  }
  Report("history window of 1,000 commits, one screen / pelto-cli log", whole, cli, 1.5);
  Report("one file's history over 1,000 commits / pelto-cli log", one, cli, 2.0);
}

// A committed working copy of 50,000 files: the rescan of one edited file's
// name against a whole scan of the clean tree.
void IncrementalTarget(const std::string& work, int runs) {
  const std::string tree = work + "/committed";
  platform::CreateDirectories(tree);
  Sh("for d in $(seq 0 99); do mkdir dir$d; for f in $(seq 0 499); do "
     "printf 'file %d\\n' $f > dir$d/file$f.txt; done; done",
     tree);
  Run({gCli, "add", "-A"}, tree);
  Run({gCli, "commit", "-m", "first"}, tree);
  const std::string name = "dir42/file17.txt";
  const std::string path = tree + "/" + name;
  const std::string original = "file 17\n";
  const std::vector<std::string> changed = {name};
  TWorkspace workspace;
  workspace.OpenProject(tree + "/");
  std::vector<double> whole, incremental;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    workspace.Rescan();
    whole.push_back(Seconds(t));
    if (!workspace.UnstagedRows().empty()) {
      std::fprintf(stderr, "the committed tree is not clean\n");
      std::exit(1);
    }
    platform::WriteFileAtomic(path, original + "edited " + std::to_string(i) + "\n");
    LetSettle();
    t.restart();
    workspace.Rescan(changed);
    incremental.push_back(Seconds(t));
    if (workspace.UnstagedRows().size() != 1) {
      std::fprintf(stderr, "expected the edited file alone, got %zu rows\n",
                   workspace.UnstagedRows().size());
      std::exit(1);
    }
    platform::WriteFileAtomic(path, original);
    workspace.Rescan(changed);
  }
  Report("rescan of one edited file's name, 50,000 files / whole clean scan", incremental, whole,
         0.1);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string work = platform::MakeTempDirectory("pelto-ui-bench");
  qputenv("PELTO_SETTINGS_DIR", (work + "/settings").c_str());
  qputenv("XDG_RUNTIME_DIR", work.c_str());
  gEnv = {{"PELTO_SETTINGS_DIR", work + "/settings"}, {"TZ", "UTC"}};
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  ui::ReadScreenScale();
  gCli = platform::ExecutableDirectory() + "pelto-cli";
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("the desktop program, offscreen, %d runs each (medians)\n", runs);
  const std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* name) { return only.empty() || only == name; };
  if (wanted("rescan")) RescanTarget(work, runs);
  if (wanted("fill")) FillTarget(work, runs);
  if (wanted("inline")) InlineTarget(work, runs);
  if (wanted("sbs")) SideBySideTarget(work, runs);
  if (wanted("stage")) StageTarget(work, runs);
  if (wanted("history")) HistoryTarget(work, runs);
  if (wanted("incremental")) IncrementalTarget(work, runs);
  platform::RemoveTree(work);
  return over == 0 ? 0 : 1;
}
