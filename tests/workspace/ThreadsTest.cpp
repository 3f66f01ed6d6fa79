// The thread rules of the workspace, run under ThreadSanitizer by the
// sanitizer pass: one worker works while the owner only reads the rows and
// their contents, which inflate and split their lines on first use.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "ThreadRunner.h"
#include "diff/uDiffRows.h"
#include "engine/uPeltoEngine.h"
#include "store/uMyFS.h"
#include "support/TestSupport.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;

std::string Text(char c, int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += std::string(40, c) + std::to_string(i) + "\n";
  return t;
}

// Committed files of some size (stored compressed, so that reading them
// inflates), each changed since, and one staged.
void Prepare(const TempDir& dir) {
  for (char c = 'a'; c <= 'h'; ++c) dir.Write(std::string(1, c) + ".txt", Text(c, 200));
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  for (char c = 'a'; c <= 'h'; ++c) dir.Write(std::string(1, c) + ".txt", Text(c, 210));
  w.Rescan();
  w.Stage(std::vector{w.UnstagedRows().front()});
  dir.Write("a.txt", Text('A', 220));
}

// What painting the lists and the inline view reads.
std::size_t ReadRows(const TWorkspace& w) {
  std::size_t n = 0;
  for (const auto& rows : {w.UnstagedRows(), w.StagedRows()})
    for (const TListItemData* r : rows) n += r->Before.Lines().size() + r->After.Content().Size();
  return n;
}

TEST(Threads, AScanOnAWorkerWhileTheOwnerPaintsTheRowsItHas) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  for (int round = 0; round < 3; ++round) {
    test::ThreadRunner runner;
    std::exception_ptr failed;
    w.Rescan(runner, [&](std::exception_ptr e) { failed = e; });
    std::size_t read = 0;
    for (int i = 0; i < 20; ++i) read += ReadRows(w);
    runner.Finish();
    EXPECT_FALSE(failed);
    EXPECT_GT(read, 0u);
    EXPECT_EQ(w.UnstagedRows().size(), 8u);
  }
}

TEST(Threads, SideBySideRowsBuiltOnAWorkerFromTheRowTheOwnerShows) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  for (const TListItemData* row : w.UnstagedRows()) {
    std::unique_ptr<TSideBySideView> view;
    // The worker splits and compares the row's contents while the owner
    // reads the same contents and lines for the inline view.
    std::thread worker([&] {
      view = BuildSideBySideView(ViewLines(row->Before.Content().Bytes()),
                                 ViewLines(row->After.Content().Bytes()));
    });
    const std::size_t lines = row->Before.Lines().size() + row->After.Lines().size();
    worker.join();
    EXPECT_GT(lines, 0u);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Left.size(), view->Right.size());
  }
}

TEST(Threads, ACommitOnAWorkerWhileTheOwnerPaintsTheRows) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  TCommitOutcome outcome;
  test::ThreadRunner runner;
  w.Commit({"second", "", "", 0}, runner, [&](std::exception_ptr e, const TCommitOutcome& o) {
    EXPECT_FALSE(e);
    outcome = o;
  });
  std::size_t read = 0;
  for (int i = 0; i < 20; ++i) read += ReadRows(w);
  runner.Finish();
  EXPECT_GT(read, 0u);
  EXPECT_EQ(outcome.Version, 2);
  EXPECT_TRUE(w.UnstagedRows().empty());
}

TEST(Threads, OneStoredContentInflatedByManyThreadsAtOnce) {
  TempDir dir;
  Prepare(dir);
  TMyContaner c;
  c.LoadFromFile(dir / ".Pelto/Objects/1.dat");
  const TContent& content = c.Files.Find("b.txt")->Content;
  ASSERT_FALSE(content.HasPlain());
  const TContent copy = content;
  std::atomic<int> same{0};
  std::latch start(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();  // all at once
      const std::string_view bytes = (t % 2 ? copy : content).Bytes();
      if (bytes == Text('b', 200)) ++same;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(same, 4);
  // Made once for every copy.
  EXPECT_EQ(content.Bytes().data(), copy.Bytes().data());
}

}  // namespace
}  // namespace pelto
