// Every write, rename or folder creation of an operation fails in turn; the
// repository must open afterwards with nothing committed or staged lost,
// and the operation must then succeed.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoRenameWizard.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using platform::fault::Op;
using test::WorkingCopy;

// name -> content, for every version, and for the staged snapshot.
struct State {
  std::map<int, std::map<std::string, std::string>> Versions;
  std::map<std::string, std::string> Staged;
};

State Read(const std::string& root) {
  State s;
  TPelto_Engine e(root);
  e.Load(false);
  for (TMyContaner& c : e.Store->Containers) {
    TMyContaner& v = *e.Store->LoadedContainer(c.Version);
    for (TMyFile& f : v.Files) {
      if (f.Deleted) continue;
      e.ReadContent(f, false);
      s.Versions[v.Version][f.FileName()] = std::string(f.Content.Bytes());
    }
  }
  for (const TMyFile& f : e.Index->Files)
    s.Staged[f.FileName()] = f.Deleted ? "<deleted>" : std::string(f.Content.Bytes());
  return s;
}

void Opens(const std::string& root) {
  TPelto_Engine e(root);
  e.Load();
  TPeltoEngine_Loader l(e);
  l.Open(nullptr, false);
  l.Scan();
}

std::vector<TListItemData*> All(TPeltoDataList& list) {
  std::vector<TListItemData*> rows;
  for (TListItemData& r : list) rows.push_back(&r);
  return rows;
}

const std::map<std::string, std::function<void(const std::string&)>>& Operations() {
  static const std::map<std::string, std::function<void(const std::string&)>> ops = {
      {"commit",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         e.Commit("c", "", 0, "");
         e.RebuildCache();
       }},
      {"amend",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         TPeltoEngine_Loader l(e);
         l.Open(nullptr, true);
         l.Scan();
         l.AddToCommit(All(l.Unstaged));
         e.ChangeLastCommit("amended", "", *e.Store->Last(), *l.StagedSnapshot, "");
         e.RebuildCache();
       }},
      {"stage",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         TPeltoEngine_Loader l(e);
         l.Open(nullptr, false);
         l.Scan();
         if (l.AddToCommit(All(l.Unstaged)) > 0) e.SaveIndex();
       }},
      {"ignore",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         e.AddToIgnore("sub\\x.tmp");
         e.SaveIgnoreList();
       }},
      {"rename file",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         RenameCommittedFile(e, *e.Store->Last(), "src\\x.txt", "moved\\x.txt");
       }},
      {"rename folder",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load();
         RenameCommittedFolder(e, *e.Store->Last(), "src", "lib");
       }},
      {"cache rebuild",
       [](const std::string& root) {
         TPelto_Engine e(root);
         e.Load(false);
         e.RebuildCache();
       }},
  };
  return ops;
}

// A committed version, a staged change and an unstaged one.
void MakeTemplate(const WorkingCopy& wc) {
  wc.Write("a.txt", "a1\n");
  wc.Write("b.txt", "b1\n");
  wc.Write("src/x.txt", std::string(3000, 'x'));
  wc.Write("src/y.bin", std::string("\0\1\2", 3));
  wc.CommitAll("first");
  wc.Write("a.txt", "a2 staged\n");
  wc.Write("c.txt", "c staged\n");
  wc.Ok({"add", "a.txt", "c.txt"});
  wc.Write("b.txt", "b2 unstaged\n");
}

void Copy(const std::string& from, const std::string& to) {
  platform::RemoveTree(to);
  ASSERT_EQ(test::RunProcess({"cp", "-a", from, to}).ExitCode, 0);
}

TEST(FaultInjection, EveryFailingStepLeavesARepositoryThatRecovers) {
  WorkingCopy templ;
  MakeTemplate(templ);
  const State before = Read(templ.Path());
  test::TempDir scratch;
  const std::string root = scratch / "wc";

  for (const auto& [name, op] : Operations()) {
    Copy(templ.Path(), root);
    op(root);
    const State after = Read(root);

    for (Op kind : {Op::Write, Op::Rename, Op::CreateDirectory}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(name + ", failing step " + std::to_string(n) + " of kind " +
                     std::to_string(static_cast<int>(kind)));
        Copy(templ.Path(), root);
        platform::fault::FailNth(kind, n);
        bool failed = false;
        try {
          op(root);
        } catch (const EPeltoError&) {
          failed = true;
        }
        const bool fired = platform::fault::Count(kind) >= n;
        platform::fault::Reset();
        if (!fired) EXPECT_FALSE(failed);
        // A failure the operation got over (a cache that could not be
        // rewritten) leaves it done.
        if (fired && !failed) {
          const State now = Read(root);
          EXPECT_TRUE(now.Versions == after.Versions && now.Staged == after.Staged);
        }

        ASSERT_NO_THROW(Opens(root));
        const State now = Read(root);
        for (const auto& [v, files] : now.Versions) {
          const bool asBefore = before.Versions.count(v) && before.Versions.at(v) == files;
          const bool asAfter = after.Versions.count(v) && after.Versions.at(v) == files;
          EXPECT_TRUE(asBefore || asAfter) << "version " << v << " holds something else";
        }
        for (const auto& [v, files] : before.Versions)
          if (!after.Versions.count(v) || after.Versions.at(v) == files)
            EXPECT_TRUE(now.Versions.count(v)) << "version " << v << " is gone";
        // What was staged is still staged, or is in the newest version.
        const auto& newest = now.Versions.empty() ? std::map<std::string, std::string>{}
                                                  : now.Versions.rbegin()->second;
        for (const auto& [file, content] : before.Staged) {
          const bool staged = now.Staged.count(file) && now.Staged.at(file) == content;
          const bool committed = newest.count(file) && newest.at(file) == content;
          EXPECT_TRUE(staged || committed ||
                      after.Staged.count(file) == 0 && !after.Versions.empty() &&
                          now.Staged.count(file))
              << file << " was lost";
        }
        if (!fired) break;
        // Unless it was done before the failure, the operation goes through now.
        if (!(Read(root).Versions == after.Versions && Read(root).Staged == after.Staged))
          EXPECT_NO_THROW(op(root)) << "repeating the operation";
        ASSERT_NO_THROW(Opens(root));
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
      // A stopped process leaves its lock behind; it is cleared as the
      // process is gone.
      const auto status = test::RunCliIn(root, {"status", "--porcelain"});
      EXPECT_EQ(status.Code, 0) << status.Err;
      const auto again = test::RunCliIn(root, command);
      const bool done = again.Err.find("No files for commit.") != std::string::npos ||
                        again.Err.find("Folder already exists") != std::string::npos;
      if (!done) EXPECT_EQ(again.Code, 0) << again.Err;
      ASSERT_LT(n, 50);
    }
  }
}

}  // namespace
}  // namespace pelto
