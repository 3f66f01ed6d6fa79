// Every write, rename, folder creation or removal of an operation fails in
// turn. The engine that ran it must hold what disk holds, go on working
// (another change staged and committed with it), and the repository must
// end as if the operation had happened whole or not at all, with nothing
// committed or staged lost.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoVerify.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"
#include "workspace/HistorySession.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using platform::fault::Op;
using test::WorkingCopy;

// Every version's files (name -> content) and its comment, read from disk.
using Versions = std::map<int, std::map<std::string, std::string>>;

Versions ReadVersions(const std::string& root) {
  TPelto_Engine e(root);
  e.Load(false, false);
  Versions out;
  for (TMyContaner& c : e.Store->Containers) {
    TMyContaner& v = *e.Store->LoadedContainer(c.Version);
    out[v.Version]["<comment>"] = v.Comment;
    for (TMyFile& f : v.Files) {
      if (f.Deleted) continue;
      e.ReadContent(f, false);
      out[v.Version][f.FileName()] = std::string(f.Content.Bytes());
    }
  }
  return out;
}

std::string Describe(const TMyContaner& c) {
  std::string d = Format("v%d prev %d next %d '%s' '%s' '%s' %llu\n", c.Version, c.PrevVersion,
                         c.NextVersion, c.Comment.c_str(), c.UserName.c_str(), c.EMail.c_str(),
                         static_cast<unsigned long long>(c.Date));
  for (const TMyFile& f : c.Files)
    d += Format("%s r%d l%d k%d d%d n%d '%s' %s\n", f.FileName().c_str(), f.Revision, f.LinkVersion,
                f.ChangeKind, f.Deleted, f.Renamed, f.LinkedFileName.c_str(),
                DigestToHex(f.Digest).c_str());
  return d;
}

// What an engine holds of the repository's own files: the staged snapshot,
// the pending renames, the history, the ignore list and the versions it
// has loaded.
struct Memory {
  std::map<std::string, std::string> Index;
  std::vector<std::string> Renames, History, Ignore;
  std::map<int, std::string> Loaded;
  bool operator==(const Memory&) const = default;
};

Memory MemoryOf(TPelto_Engine& e, const std::vector<int>& versions) {
  Memory m;
  for (const TMyFile& f : e.Index->Files)
    m.Index[f.FileName()] =
        Format("d%d n%d '%s' ", f.Deleted, f.Renamed, f.LinkedFileName.c_str()) +
        std::string(f.Content.Bytes());
  for (const TMyRenameItem& r : e.Renames) m.Renames.push_back(r.OldName + " -> " + r.NewName);
  m.History = e.History.Names();
  m.Ignore = e.IgnoreList.Entries();
  for (int v : versions)
    if (TMyContaner* c = e.Store->LoadedContainer(v)) m.Loaded[v] = Describe(*c);
  return m;
}

std::vector<int> LoadedVersions(const TPelto_Engine& e) {
  std::vector<int> v;
  for (const TMyContaner& c : e.Store->Containers)
    if (c.Loaded) v.push_back(c.Version);
  return v;
}

// The engine's memory against what a new engine reads from disk.
void ExpectMemoryIsDisk(TPelto_Engine& e, const std::string& root) {
  TPelto_Engine fresh(root);
  fresh.Load(false, false);
  const std::vector<int> versions = LoadedVersions(e);
  const Memory memory = MemoryOf(e, versions), disk = MemoryOf(fresh, versions);
  EXPECT_TRUE(memory == disk) << "memory and disk disagree";
  EXPECT_EQ(memory.Index, disk.Index);
  EXPECT_EQ(memory.Renames, disk.Renames);
  EXPECT_EQ(memory.Loaded, disk.Loaded);
}

// A scan's rows as porcelain lines.
std::vector<std::string> Status(const std::string& root) {
  TWorkspace w;
  w.OpenProject(root);
  std::vector<std::string> lines;
  for (const TListItemData* r : w.UnstagedRows())
    lines.push_back(std::string("u ") + StatusName(r->Status) + " " + r->FileName);
  for (const TListItemData* r : w.StagedRows())
    lines.push_back(std::string("s ") + StatusName(r->Status) + " " + r->FileName);
  return lines;
}

TListItemData* Row(const std::vector<TListItemData*>& rows, const std::string& name) {
  for (TListItemData* r : rows)
    if (r->FileName == name) return r;
  return nullptr;
}

TMyFile& Record(THistorySession& h, int version, const std::string& name) {
  TMyFile* f = h.Version(version).Files.Find(name);
  if (!f) throw EInternalError("no record " + name);
  return *f;
}

struct Case {
  std::string Name;
  TCommitMode Mode = TCommitMode::NewCommit;
  // Runs before the fault is armed.
  std::function<void(TWorkspace&)> Prepare;
  std::function<void(TWorkspace&, THistorySession&)> Run;
  // A commit leaves the lists behind: after it succeeds the owner rescans.
  bool Rescans = false;
  // Works on the history window's engine: the main window rescans after.
  bool History = false;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"commit", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.CommitStaged({"c", "", "", 0});
       },
       true},
      {"amend", TCommitMode::ChangeLastCommit,
       // Staged in memory while the last commit is changed.
       [](TWorkspace& w) { w.Stage(std::vector{Row(w.UnstagedRows(), "b.txt")}); },
       [](TWorkspace& w, THistorySession&) {
         w.CommitStaged({"amended", "", "", 0});
       },
       true},
      {"stage", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.Stage(std::vector{Row(w.UnstagedRows(), "b.txt")});
       }},
      {"unstage", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) { w.Unstage(w.StagedRows()); }},
      {"revert", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.Revert(std::vector{Row(w.UnstagedRows(), "b.txt")});
       }},
      // Part of a file: the line added to b.txt staged alone; the line
      // a.txt's staged change removes put back; b.txt's removed line back.
      {"stage lines", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.StageLines(*Row(w.UnstagedRows(), "b.txt"), {TLineCut::View, {{}, {0}}});
       }},
      {"unstage lines", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.UnstageLines(*Row(w.StagedRows(), "a.txt"), {TLineCut::View, {{0}, {}}});
       }},
      {"revert lines", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.RevertLines(*Row(w.UnstagedRows(), "b.txt"), {TLineCut::View, {{0}, {}}});
       }},
      {"revert rename", TCommitMode::NewCommit,
       [](TWorkspace& w) { w.RenameFile("src\\x.txt", "moved\\x.txt"); },
       [](TWorkspace& w, THistorySession&) {
         w.Revert(std::vector{Row(w.UnstagedRows(), "moved\\x.txt")});
       }},
      {"ignore", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) {
         w.Ignore(std::vector{Row(w.UnstagedRows(), "b.txt")});
       }},
      {"rename file", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) { w.RenameFile("src\\x.txt", "moved\\x.txt"); }},
      {"rename folder", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) { w.RenameFolder("src", "lib"); }},
      {"shelve", TCommitMode::NewCommit,
       // A pending rename goes aside too.
       [](TWorkspace& w) { w.RenameFile("src\\x.txt", "moved\\x.txt"); },
       [](TWorkspace& w, THistorySession&) { w.Shelve("aside", false); }, true},
      {"shelve pop", TCommitMode::NewCommit,
       [](TWorkspace& w) {
         w.RenameFile("src\\x.txt", "moved\\x.txt");
         w.Shelve("aside", false);
         w.Rescan();
       },
       [](TWorkspace& w, THistorySession&) { w.ApplyShelf(1, false, true); }, true},
      {"cache rebuild", TCommitMode::NewCommit, nullptr,
       [](TWorkspace& w, THistorySession&) { w.RebuildCacheOnly(); }},
      {"revert record", TCommitMode::NewCommit, nullptr,
       [](TWorkspace&, THistorySession& h) { h.RevertRecord(h.Version(2), Record(h, 2, "a.txt")); },
       false, true},
      {"remove record", TCommitMode::NewCommit, nullptr,
       [](TWorkspace&, THistorySession& h) { h.RemoveRecord(h.Version(2), Record(h, 2, "d.txt")); },
       false, true},
      {"edit commit", TCommitMode::NewCommit, nullptr,
       [](TWorkspace&, THistorySession& h) {
         h.EditCommit(h.Version(2), "edited", "Someone", "someone@example.org", 1);
       },
       false, true},
  };
  return cases;
}

// Two versions, a staged change and two unstaged ones.
void MakeTemplate(const WorkingCopy& wc) {
  wc.Write("a.txt", "a1\n");
  wc.Write("b.txt", "b1\n");
  wc.Write("src/x.txt", std::string(3000, 'x'));
  wc.Write("src/y.bin", std::string("\0\1\2", 3));
  wc.CommitAll("first");
  wc.Write("a.txt", "a2\n");
  wc.Write("d.txt", "d2\n");
  wc.CommitAll("second");
  wc.Write("a.txt", "a3 staged\n");
  wc.Write("c.txt", "c staged\n");
  wc.Ok({"add", "a.txt", "c.txt"});
  wc.Write("b.txt", "b2 unstaged\n");
  wc.Write("z.txt", "z new\n");
}

// The temporary files of atomic writes anywhere below `root` (the
// repository folder too, unless `outsideRepository`).
std::vector<std::string> Leftovers(const std::string& root, bool outsideRepository = false) {
  std::vector<std::string> found;
  for (const platform::DirEntry& e : platform::ListDirectory(root)) {
    if (e.Info.IsDirectory) {
      if (outsideRepository && e.Name == ".Pelto") continue;
      for (const std::string& f : Leftovers(root + "/" + e.Name, outsideRepository))
        found.push_back(e.Name + "/" + f);
    } else if (platform::IsTemporaryFileName(e.Name) || root.ends_with("/.Pelto/Temp")) {
      found.push_back(e.Name);
    }
  }
  return found;
}

void Copy(const std::string& from, const std::string& to) {
  platform::RemoveTree(to);
  ASSERT_EQ(test::RunProcess({"cp", "-a", from, to}).ExitCode, 0);
}

struct Outcome {
  Versions Final;
  std::vector<std::string> Status;
};

// Runs a case on a fresh copy: the operation (with the fault armed, or not
// at all), then, with the same workspace and history session, one more
// change staged and committed.
Outcome Walk(const Case& c, const std::string& templ, const std::string& root, bool runOp,
             Op kind = Op::Write, int n = 0, bool* fired = nullptr) {
  Copy(templ, root);
  TWorkspace w;
  w.OpenProject(root, NoProgress(), c.Mode);
  if (c.Prepare) c.Prepare(w);
  THistorySession h(root);
  bool failed = false;
  if (runOp) {
    if (n > 0) platform::fault::FailNth(kind, n);
    try {
      c.Run(w, h);
    } catch (const EPeltoError&) {
      failed = true;
    }
    if (fired) *fired = n > 0 && platform::fault::Count(kind) >= n;
    platform::fault::Reset();
    if (failed) {
      // Memory as disk: what failed is not half in memory.
      if (c.History) {
        ExpectMemoryIsDisk(h.Engine(), root);
      } else if (w.HasEngine()) {
        ExpectMemoryIsDisk(*w.Engine(), root);
      }
    }
  } else {
    failed = true;
  }
  if (c.History) {
    // The same history session goes on working.
    EXPECT_NO_THROW(h.EditCommit(h.Version(1), "first, again", "", "", 2));
    ExpectMemoryIsDisk(h.Engine(), root);
  }
  if (!w.IsLoaded() || c.History || (c.Rescans && !failed)) w.Rescan();
  TListItemData* z = Row(w.UnstagedRows(), "z.txt");
  EXPECT_NE(z, nullptr);
  if (z) {
    w.Stage(std::vector{z});
    w.CommitStaged({"after", "", "", 0});
  }
  const TVerifyReport report = VerifyRepository(root);
  EXPECT_TRUE(report.Healthy()) << (report.Problems.empty() ? "" : report.Problems[0]);
  return {ReadVersions(root), Status(root)};
}

TEST(FaultInjection, EveryFailingStepLeavesTheSameEngineWorkingAndNothingLost) {
  WorkingCopy templ;
  MakeTemplate(templ);
  test::TempDir scratch;
  const std::string root = scratch / "wc";

  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const Outcome done = Walk(c, templ.Path(), root, true);
    const Outcome notDone = Walk(c, templ.Path(), root, false);
    for (Op kind : {Op::Write, Op::Rename, Op::CreateDirectory, Op::Remove}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n) + " of kind " +
                     std::to_string(static_cast<int>(kind)));
        bool fired = false;
        const Outcome now = Walk(c, templ.Path(), root, true, kind, n, &fired);
        // The operation happened whole, or not at all.
        const bool asDone = now.Final == done.Final && now.Status == done.Status;
        const bool asNotDone = now.Final == notDone.Final && now.Status == notDone.Status;
        EXPECT_TRUE(asDone || asNotDone) << "versions or status are neither as with the "
                                            "operation nor as without it";
        if (!fired) break;
        ASSERT_LT(n, 60);
      }
    }
  }
}

TEST(FaultInjection, AProcessStoppedAtAnyWriteLeavesARepositoryThatRecovers) {
  WorkingCopy templ;
  MakeTemplate(templ);
  test::TempDir scratch;
  const std::string root = scratch / "wc";
  const std::vector<std::vector<std::string>> commands = {
      {"commit", "-m", "c"},
      {"commit", "--amend", "-m", "amended", "-A"},
      {"add", "-A"},
      {"mv", "src", "lib"}};
  for (const auto& command : commands) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(command[0] + " " + command[1] + ", stopped at write " + std::to_string(n));
      Copy(templ.Path(), root);
      std::vector<std::string> args{"-C", root};
      args.insert(args.end(), command.begin(), command.end());
      const auto r = test::RunCli(args, {}, {{"PELTO_FAULT", "crash:" + std::to_string(n)}});
      if (r.Code == 0) break;
      ASSERT_EQ(r.Code, 86) << r.Err;
      const TVerifyReport left = VerifyRepository(root);
      EXPECT_TRUE(left.Healthy()) << left.Problems.front();
      // A stopped process leaves its lock behind; it is cleared as the
      // process is gone.
      const auto status = test::RunCliIn(root, {"status", "--porcelain"});
      EXPECT_EQ(status.Code, 0) << status.Err;
      const auto again = test::RunCliIn(root, command);
      const bool done = again.Err.find("No files for commit.") != std::string::npos ||
                        again.Err.find("Folder already exists") != std::string::npos;
      if (!done) {
        EXPECT_EQ(again.Code, 0) << again.Err;
      }
      // The writer after it took away what the stopped one left.
      if (again.Code == 0) {
        EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
      }
      ASSERT_LT(n, 50);
    }
  }
}

TEST(FaultInjection, ARevertOfSeveralFilesStoppedAtAnyWriteLeavesNothingInTheUsersFolders) {
  WorkingCopy templ;
  templ.Write("a.txt", "a\n");
  templ.Write("sub/b.txt", std::string(200000, 'b'));
  templ.Write("sub/deep/c.bin", std::string("\0\1\2", 3));
  templ.CommitAll("base");
  for (const char* name : {"a.txt", "sub/b.txt", "sub/deep/c.bin"})
    templ.Write(name, std::string("my change to ") + name);
  test::TempDir scratch;
  const std::string root = scratch / "wc";
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at write " + std::to_string(n));
    Copy(templ.Path(), root);
    const auto r = test::RunCli({"-C", root, "revert", "--yes", "a.txt", "sub/b.txt", "sub/deep"},
                                {}, {{"PELTO_FAULT", "crash:" + std::to_string(n)}});
    if (r.Code == 0) break;
    ASSERT_EQ(r.Code, 86) << r.Err;
    // At once: nothing beside the user's files; each is as it was or reverted.
    EXPECT_EQ(Leftovers(root, true), std::vector<std::string>{});
    const auto status = test::RunCliIn(root, {"status", "--porcelain"});
    EXPECT_EQ(status.Code, 0) << status.Err;
    // The next writer (finishing the revert) takes away what is left in
    // the repository folder.
    const auto again = test::RunCliIn(root, {"revert", "--yes", "."});
    EXPECT_EQ(again.Code, 0) << again.Err;
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
    EXPECT_EQ(test::RunCliIn(root, {"status", "--porcelain"}).Out, "");
    ASSERT_LT(n, 50);
  }
}

TEST(FaultInjection, ACommitOrARevertOfRenamesStoppedAtAnyWriteCountsWhollyOrNotAtAll) {
  // A staged rename, and two pending ones.
  WorkingCopy templ;
  templ.Write("a.txt", "a\n");
  templ.Write("c.txt", "c\n");
  templ.Write("d.txt", "d\n");
  templ.CommitAll("first");
  templ.Ok({"mv", "a.txt", "x.txt"});
  templ.Ok({"add", "x.txt"});
  templ.Ok({"mv", "c.txt", "y.txt"});
  templ.Ok({"mv", "d.txt", "z.txt"});
  test::TempDir scratch;
  const std::string root = scratch / "wc";
  const std::vector<std::vector<std::string>> commands = {{"commit", "-m", "the rename"},
                                                          {"revert", "--yes", "y.txt", "z.txt"}};
  for (const auto& command : commands) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(command[0] + ", stopped at write " + std::to_string(n));
      Copy(templ.Path(), root);
      std::vector<std::string> args{"-C", root};
      args.insert(args.end(), command.begin(), command.end());
      const auto r = test::RunCli(args, {}, {{"PELTO_FAULT", "crash:" + std::to_string(n)}});
      if (r.Code == 0) break;
      ASSERT_EQ(r.Code, 86) << r.Err;
      // verify judges what was left as the next command will see it; that
      // command sees the write made wholly or not at all, and nobody is
      // locked out.
      const TVerifyReport left = VerifyRepository(root);
      EXPECT_TRUE(left.Healthy()) << left.Problems.front();
      const auto status = test::RunCliIn(root, {"status", "--porcelain"});
      ASSERT_EQ(status.Code, 0) << status.Err;
      EXPECT_TRUE(VerifyRepository(root).Healthy());
      const Versions versions = ReadVersions(root);
      const bool committed = versions.count(2) > 0;
      if (committed) {
        EXPECT_EQ(versions.at(2).count("a.txt"), 0u);
        EXPECT_EQ(versions.at(2).at("x.txt"), "a\n");
        EXPECT_EQ(("\n" + status.Out).find("\nstaged\t"), std::string::npos) << status.Out;
      } else {
        EXPECT_NE(status.Out.find("staged\tlsRenamedNew\tx.txt"), std::string::npos) << status.Out;
      }
      // Each pending rename is either undone (the file back) or still
      // pending (the file at its new name and listed so).
      for (const auto& [from, to] : {std::pair{"c.txt", "y.txt"}, {"d.txt", "z.txt"}}) {
        const bool back = platform::FileExists(root + "/" + from);
        EXPECT_NE(back, platform::FileExists(root + "/" + to)) << from;
        EXPECT_EQ(!back, status.Out.find(std::string("lsRenamedNew\t") + to) != std::string::npos)
            << status.Out;
      }
      // Going on gives no second copy of the commit.
      const auto again = test::RunCliIn(root, {"commit", "-m", "again"});
      if (committed) {
        EXPECT_NE(again.Err.find("No files for commit."), std::string::npos) << again.Err;
      }
      ASSERT_LT(n, 50);
    }
  }
}

}  // namespace
}  // namespace pelto
