// The rescan of some names: it looks at those alone and takes everything
// else from the last scan, so its lists must be the ones a whole scan
// makes. A seeded random walk changes, adds, deletes and renames files and
// folders between scans, stages, unstages, records renames and commits,
// and after every step compares the lists with a fresh workspace's, row by
// row. To replay or walk longer:
//
//   PELTO_RESCAN_SEED=N    walk only this seed
//   PELTO_RESCAN_STEPS=N   steps per seed
//   PELTO_RESCAN_SEEDS=N   walk N seeds (1, 2, ...; ignored with a SEED)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/uListBoxData.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  const int n = std::atoi(value);
  return n >= 0 ? n : fallback;
}

// A row as the lists show it: name, status, text or not, and the other
// side of a rename pair. A staged new file is lsNew right after staging and
// lsAdded once a scan read it back from the index of a repository with
// versions: both say "new" (`staged`).
std::string Describe(const TListItemData& r, bool staged) {
  std::string s = r.FileName + " " +
                  (staged && r.Status == lsAdded ? "lsNew" : StatusName(r.Status)) +
                  (r.IsText ? " text" : " binary");
  if (r.RenameLink) s += " <-> " + r.RenameLink->FileName;
  return s;
}

std::string Lists(const TWorkspace& w) {
  std::string s = "unstaged:\n";
  for (const TListItemData* r : w.UnstagedRows()) s += "  " + Describe(*r, false) + "\n";
  s += "staged:\n";
  for (const TListItemData* r : w.StagedRows()) s += "  " + Describe(*r, true) + "\n";
  // The folders a watcher follows.
  std::vector<std::string> folders = w.ScannedFolders();
  std::sort(folders.begin(), folders.end());
  s += "folders:";
  for (const std::string& f : folders) s += " '" + f + "'";
  return s + "\n";
}

// What a whole scan of a fresh workspace lists.
std::string FreshLists(const TempDir& dir) {
  TWorkspace fresh;
  fresh.OpenProject(dir.Path());
  return Lists(fresh);
}

// a.txt and sub/b.txt committed, then opened and scanned whole.
void Committed(const TempDir& dir, TWorkspace& w) {
  dir.Write("a.txt", "alpha\n");
  dir.Write("sub/b.txt", "bravo\n");
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  w.Rescan();
}

bool ListsUnstaged(const TWorkspace& w, std::string_view name) {
  for (const TListItemData* r : w.UnstagedRows())
    if (r->FileName == name) return true;
  return false;
}

// Only the names given are looked at again: a change to another file stays
// unseen, unless the last scan cannot be started from and a whole scan runs.
TEST(IncrementalRescan, LooksAtTheNamedFilesUnlessTheLastScanIsStale) {
  struct Case {
    const char* What;
    std::function<void(const TempDir&, TWorkspace&)> Between;
    std::vector<std::string> Names;
    bool WholeScan;
  };
  const std::vector<std::string> justA = {"a.txt"};
  std::vector<std::string> many(TWorkspace::kMaxChangedNames + 1, "a.txt");
  const std::vector<Case> cases = {
      {"nothing else", {}, justA, false},
      {"a folder named with '/'", {}, {"sub/"}, false},
      {"another process committed",
       [](const TempDir& dir, TWorkspace&) {
         dir.Write("c.txt", "charlie\n");
         TWorkspace other;
         other.OpenProject(dir.Path());
         other.Stage(other.UnstagedRows());
         other.CommitStaged({"second", "", "", 0});
       },
       justA, true},
      {"this workspace committed without a scan",
       [](const TempDir& dir, TWorkspace& w) {
         dir.Write("c.txt", "charlie\n");
         w.Rescan();
         w.Stage(w.UnstagedRows());
         w.CommitStaged({"second", "", "", 0});
       },
       justA, true},
      {"the ignore list changed",
       [](const TempDir&, TWorkspace& w) {
         const std::vector<std::string> names = {"x.log"};
         w.IgnoreNames(names);
       },
       justA, true},
      {"too many names", {}, many, true},
      {"the root named", {}, {""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    TWorkspace w;
    Committed(dir, w);
    if (c.Between) c.Between(dir, w);
    dir.Write("a.txt", "alpha two\n");
    dir.Write("sub/b.txt", "bravo two\n");
    dir.Write("z.txt", "new\n");
    w.Rescan(c.Names);
    EXPECT_EQ(ListsUnstaged(w, "a.txt"), c.WholeScan || c.Names[0] == "a.txt");
    EXPECT_EQ(ListsUnstaged(w, "sub\\b.txt"), c.WholeScan || c.Names[0] == "sub/");
    EXPECT_EQ(ListsUnstaged(w, "z.txt"), c.WholeScan);
    if (c.WholeScan) {
      EXPECT_EQ(Lists(w), FreshLists(dir));
    }
  }
}

// No names after a usable scan: nothing changed, and the rows stay the same
// objects (a view holding them needs nothing new).
TEST(IncrementalRescan, NoNamesKeepsTheRows) {
  TempDir dir;
  TWorkspace w;
  Committed(dir, w);
  dir.Write("a.txt", "alpha two\n");
  w.Rescan();
  const std::vector<TListItemData*> before = w.UnstagedRows();
  w.Rescan(std::vector<std::string>{});
  EXPECT_EQ(w.UnstagedRows(), before);
}

// The walk's names: a few in the root and in folders, so that whole
// folders come and go too.
const char* const kFiles[] = {"a.txt",     "b.txt",          "c.bin",   "sub/d.txt",
                              "sub/e.txt", "sub/deep/f.txt", "g/h.txt", "SUB/i.txt"};
const char* const kFolders[] = {"sub", "sub/deep", "g", "n", "n/m"};
const char* const kContents[] = {"", "one\n", "one\ntwo\n", "one\r\ntwo\r\n", "bin\0ary"};

class Walk {
 public:
  explicit Walk(std::uint64_t seed) : rng_(seed) {}

  // One step: changes to the working copy (the names a watcher would
  // report collected) or a workspace operation, then the rescan.
  void Step() {
    std::vector<std::string> changed;
    log_ += "step\n";
    const int what = Pick(15);
    try {
      if (what < 8) {
        for (int i = 0, n = 1 + Pick(3); i < n; ++i) ChangeFiles(changed);
      } else if (what == 8) {
        Stage(w_.UnstagedRows(), true);
      } else if (what == 9) {
        Stage(w_.StagedRows(), false);
      } else if (what == 10) {
        // A recorded rename of a committed file (the workspace rescans
        // whole after it).
        const std::string from = kFiles[Pick(std::size(kFiles))];
        const std::string to = "moved" + std::to_string(Pick(3)) + ".txt";
        if (dir_.Exists(from) && !dir_.Exists(to)) w_.Move(SlashToBackslash(from), to);
      } else if (what == 11 && !w_.StagedRows().empty()) {
        w_.Commit({"step", "", "", 0});
      } else if (what == 13) {
        // The last commit is changed, or a new one made, from now on.
        const bool change = w_.Mode() == TCommitMode::NewCommit;
        log_ += change ? "  change the last commit\n" : "  new commit\n";
        w_.SetMode(change ? TCommitMode::ChangeLastCommit : TCommitMode::NewCommit);
      } else if (what == 12) {
        // Another process stages everything: the last scan is stale.
        TWorkspace other;
        other.OpenProject(dir_.Path());
        other.Stage(other.UnstagedRows());
      } else {
        ChangeFiles(changed);
        changed.push_back(kFiles[Pick(std::size(kFiles))]);  // named, unchanged
      }
    } catch (const EPeltoError& e) {
      // Refused operations (a file in a pending rename, say) change nothing.
      log_ += std::string("  refused: ") + e.what() + "\n";
    }
    for (const std::string& n : changed) log_ += "  changed " + n + "\n";
    if (!w_.IsLoaded()) {
      w_.Rescan();
      return;
    }
    // The same engine: the last scan was started from, not replaced.
    const TPelto_Engine* engine = w_.Engine();
    w_.Rescan(changed);
    if (!changed.empty() && w_.Engine() == engine) ++incremental_;
  }

  // Rescans that started from the last scan.
  int Incremental() const { return incremental_; }

  void Start() {
    for (const char* f : {"a.txt", "b.txt", "sub/d.txt", "sub/deep/f.txt", "g/h.txt"})
      dir_.Write(f, Content());
    w_.OpenProject(dir_.Path());
    w_.Stage(w_.UnstagedRows());
    w_.Commit({"first", "", "", 0});
  }

  const TWorkspace& Workspace() const { return w_; }
  std::string WholeLists() {
    w_.Rescan();
    return Lists(w_);
  }
  const TempDir& Dir() const { return dir_; }
  const std::string& Log() const { return log_; }

 private:
  int Pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_));
  }
  std::string Content() {
    const std::string_view c = kContents[Pick(std::size(kContents))];
    return std::string(c.data(), c == "bin" ? 7 : c.size()) + std::to_string(Pick(3)) + "\n";
  }
  static std::string SlashToBackslash(std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  void ChangeFiles(std::vector<std::string>& changed) {
    const std::string file = kFiles[Pick(std::size(kFiles))];
    const std::string folder = kFolders[Pick(std::size(kFolders))];
    switch (Pick(6)) {
      case 0:
      case 1:  // written: new or changed
        if (fs::is_directory(dir_ / file)) return;
        dir_.Write(file, Content());
        changed.push_back(file);
        break;
      case 2:  // deleted
        if (!fs::is_regular_file(dir_ / file)) return;
        dir_.Remove(file);
        changed.push_back(file);
        break;
      case 3: {  // renamed outside the program
        const std::string to = kFiles[Pick(std::size(kFiles))];
        if (!fs::is_regular_file(dir_ / file) || fs::exists(dir_ / to)) return;
        fs::create_directories(fs::path(dir_ / to).parent_path());
        fs::rename(dir_ / file, dir_ / to);
        changed.insert(changed.end(), {file, to});
        break;
      }
      case 4: {  // a folder renamed, or removed with all it holds
        if (!fs::is_directory(dir_ / folder)) return;
        if (Pick(2)) {
          fs::remove_all(dir_ / folder);
          changed.push_back(folder);
        } else {
          const std::string to = "r" + std::to_string(Pick(2));
          if (fs::exists(dir_ / to)) return;
          fs::rename(dir_ / folder, dir_ / to);
          changed.insert(changed.end(), {folder, to});
        }
        break;
      }
      default:  // a new folder tree, named by its top folder only
        dir_.Write("n/m/x" + std::to_string(Pick(3)) + ".txt", Content());
        dir_.Write("n/y.txt", Content());
        changed.push_back("n");
        break;
    }
  }

  void Stage(const std::vector<TListItemData*>& rows, bool stage) {
    // Staged while the last commit is changed, a file is held as the
    // working file itself, and every scan after an edit of it fails ("...
    // changed since it was read"), whole or not: left out of the walk.
    if (stage && w_.Mode() == TCommitMode::ChangeLastCommit) return;
    std::vector<TListItemData*> some;
    for (TListItemData* r : rows)
      if (Pick(2)) some.push_back(r);
    if (some.empty()) return;
    log_ += stage ? "  stage\n" : "  unstage\n";
    if (stage)
      w_.Stage(some);
    else
      w_.Unstage(some);
    // The rows an operation leaves are not always a scan's (an unstaged
    // deletion of a file that is back shows as missing): the walk goes on
    // from a scan's.
    w_.Rescan();
  }

  std::mt19937_64 rng_;
  TempDir dir_;
  TWorkspace w_;
  std::string log_;
  int incremental_ = 0;
};

TEST(IncrementalRescan, RandomWalkEqualsWholeScans) {
  const int steps = EnvNumber("PELTO_RESCAN_STEPS", 40);
  std::vector<std::uint64_t> seeds;
  if (const int seed = EnvNumber("PELTO_RESCAN_SEED", -1); seed >= 0)
    seeds.push_back(static_cast<std::uint64_t>(seed));
  else
    for (int s = 1; s <= EnvNumber("PELTO_RESCAN_SEEDS", 3); ++s)
      seeds.push_back(static_cast<std::uint64_t>(s));
  for (const std::uint64_t seed : seeds) {
    Walk walk(seed);
    walk.Start();
    for (int step = 1; step <= steps; ++step) {
      const auto replay = [&] {
        return "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
               " (PELTO_RESCAN_SEED=" + std::to_string(seed) + " replays it)\n" + walk.Log();
      };
      std::string incremental, whole;
      try {
        walk.Step();
        // While the last commit is changed, what is staged lives in memory
        // only: the whole scan to compare with is the workspace's own.
        incremental = Lists(walk.Workspace());
        whole = walk.Workspace().Mode() == TCommitMode::NewCommit ? FreshLists(walk.Dir())
                                                                  : walk.WholeLists();
      } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << replay();
      }
      ASSERT_EQ(incremental, whole) << "seed " << seed << ", step " << step
                                    << " (PELTO_RESCAN_SEED=" << seed << " replays it)\n"
                                    << walk.Log();
    }
    // Most steps change files; a walk that always fell back to whole scans
    // would prove nothing.
    EXPECT_GT(walk.Incremental(), steps / 4) << "seed " << seed;
  }
}

}  // namespace
}  // namespace pelto
