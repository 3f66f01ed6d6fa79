// What a window showing the workspace's rows is told, and long work on a
// runner: every operation that frees, moves or replaces rows says so
// before and after, a failed one too; while long work runs the rows stay
// readable and every other operation is refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "ThreadRunner.h"
#include "engine/uListBoxData.h"
#include "support/TestSupport.h"
#include "workspace/Listener.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

// A list model's view of the rows: it holds the rows between the two
// notices, and reads them at every notice as a repaint would.
class Model : public IWorkspaceListener {
 public:
  explicit Model(TWorkspace& w) : w_(w) { w_.AddListener(*this); }
  ~Model() override { w_.RemoveListener(*this); }

  void RowsAboutToBeReplaced() override {
    Read();  // still there
    held_.clear();
    Log.push_back("about");
  }
  void RowsReplaced() override {
    held_ = w_.UnstagedRows();
    for (TListItemData* r : w_.StagedRows()) held_.push_back(r);
    Log.push_back("replaced " + Read());
  }
  std::string Read() const {
    std::string names;
    for (const TListItemData* r : held_) names += (names.empty() ? "" : ",") + r->FileName;
    return names;
  }

  Lines Log;

 private:
  TWorkspace& w_;
  std::vector<TListItemData*> held_;
};

std::vector<TListItemData*> Named(const std::vector<TListItemData*>& rows,
                                  std::initializer_list<std::string_view> names) {
  std::vector<TListItemData*> out;
  for (std::string_view n : names)
    for (TListItemData* r : rows)
      if (r->FileName == n) out.push_back(r);
  return out;
}

// a.txt, b.txt and c.txt committed, then all three changed.
void Prepare(const TempDir& dir) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) dir.Write(n, std::string(n) + "\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.Commit({"first", "", "", 0});
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) dir.Write(n, std::string(n) + " two\n");
}

TEST(WorkspaceListener, HearsEveryChangeOfTheRowsFailedOnesToo) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  Model model(w);
  w.OpenProject(dir.Path());
  EXPECT_EQ(model.Log, (Lines{"about", "replaced ", "about", "replaced a.txt,b.txt,c.txt"}));

  const struct {
    const char* What;
    std::function<void()> Op;
    const char* Shown;  // after the notices
    bool Fails;
  } steps[] = {
      {"stage", [&] { w.Stage(Named(w.UnstagedRows(), {"a.txt"})); }, "b.txt,c.txt,a.txt", false},
      {"unstage", [&] { w.Unstage(w.StagedRows()); }, "a.txt,b.txt,c.txt", false},
      {"ignore", [&] { w.Ignore(Named(w.UnstagedRows(), {"c.txt"})); }, "a.txt,b.txt", false},
      // The first row is reverted and freed; the second is a link by now.
      {"a revert failing part way",
       [&] {
         dir.Remove("b.txt");
         ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "b.txt").c_str()), 0);
         w.Revert(Named(w.UnstagedRows(), {"a.txt", "b.txt"}));
       },
       "b.txt", true},
      {"rescan", [&] { w.Rescan(); }, "b.txt", false},
      {"close", [&] { w.Close(); }, "", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.What);
    model.Log.clear();
    bool failed = false;
    try {
      step.Op();
    } catch (const EPeltoError&) {
      failed = true;
    }
    EXPECT_EQ(failed, step.Fails);
    EXPECT_EQ(model.Log, (Lines{"about", std::string("replaced ") + step.Shown}));
  }
}

TEST(WorkspaceListener, ACommitTellsOnceItsScanIsIn) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  Model model(w);
  w.Stage(w.UnstagedRows());
  model.Log.clear();
  w.Commit({"second", "", "", 0});
  EXPECT_EQ(model.Log, (Lines{"about", "replaced "}));
}

TEST(WorkspaceRunner, WhileLongWorkRunsTheRowsStayAndNothingElseStarts) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  Model model(w);
  const std::vector<TListItemData*> before = w.UnstagedRows();

  test::ThreadRunner runner;
  std::vector<std::string> done;
  auto record = [&](std::exception_ptr e) {
    try {
      RaiseFailure(e);
      done.push_back("ok");
    } catch (const EPeltoError& error) {
      done.push_back(error.what());
    }
  };
  dir.Write("d.txt", "d\n");
  w.Rescan(runner, record);
  EXPECT_TRUE(w.Busy());
  EXPECT_EQ(w.UnstagedRows(), before);  // listed and readable meanwhile
  EXPECT_TRUE(model.Log.empty());
  // Every other operation is refused, at once.
  w.Rescan(runner, record);
  EXPECT_THROW(w.Stage(before), ERefused);
  EXPECT_THROW(w.Close(), ERefused);
  EXPECT_EQ(done, (Lines{kRunnerBusy}));
  EXPECT_EQ(w.UnstagedRows(), before);

  runner.Finish();
  EXPECT_FALSE(w.Busy());
  EXPECT_EQ(done, (Lines{kRunnerBusy, "ok"}));
  EXPECT_EQ(model.Log, (Lines{"about", "replaced a.txt,b.txt,c.txt,d.txt"}));
}

TEST(WorkspaceRunner, AFailedOrCancelledScanLeavesNothingLoaded) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  TCancelToken cancel;
  cancel.Cancel();
  TProgress progress({}, &cancel);
  TInlineRunner runner(progress);
  std::exception_ptr failed;
  w.Rescan(runner, [&](std::exception_ptr e) { failed = e; });
  ASSERT_TRUE(failed);
  EXPECT_THROW(std::rethrow_exception(failed), ECancelled);
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(w.ProjectDir(), dir.Path() + "/");
}

}  // namespace
}  // namespace pelto
