// Repositories that open with something wrong: the engine says what it
// found and what to do, refuses what could lose committed versions, and
// looking still works.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RepoBuilder.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::TempDir;

// Every file of .Pelto and its bytes (the lock file aside).
std::map<std::string, std::string> RepositoryFiles(const TempDir& dir) {
  // Snapshot of every non-folder file in .Pelto and .Pelto/Objects, keyed by relative path; two
  // equal snapshots mean nothing there was written, created or removed between them. Lock is left
  // out of the comparison.
  std::map<std::string, std::string> files;
  for (const std::string folder : {".Pelto", ".Pelto/Objects"})
    for (const platform::DirEntry& e : platform::ListDirectory(dir / folder))
      if (!e.Info.IsDirectory && e.Name != "Lock")
        files[folder + "/" + e.Name] = dir.Read(folder + "/" + e.Name);
  return files;
}

// The first recorded problem of the kind, or nullptr when Load recorded none.
const TRepositoryProblem* Find(const TPelto_Engine& e, TProblemKind kind) {
  for (const TRepositoryProblem& p : e.Problems)
    if (p.Kind == kind) return &p;
  return nullptr;
}

// Three versions, a change staged for the next.
void MakeThreeVersions(const TempDir& dir) {
  // Version 1 holds a.txt and b.txt, version 2 changes a.txt and version 3 adds c.txt; the working
  // a.txt then differs from all three.
  test::WriteVersions(
      dir.Path(),
      {{{"a.txt", "one\n"}, {"b.txt", "b\n"}}, {{"a.txt", "two\n"}}, {{"c.txt", "c\n"}}});
  dir.Write("a.txt", "three\n");
}

// Puts the content straight into the index and saves it; the digest is computed from the content
// just set.
void Stage(TPelto_Engine& e, const std::string& name, const std::string& content) {
  TMyFile& f = e.Index->Files.FindOrAdd(name);
  f.SetContent(TContent(content));
  f.CalcDigest();
  e.SaveIndex();
}

// Every damage that leaves History.txt out of step with Objects must be a DamagedHistory problem
// that refuses commits and points to pelto-cli repair; a commit, a change of the last commit and
// an edit of it each throw EDamaged and leave every repository file as it was.
TEST(Problems, AHistoryThatDoesNotAccountForTheVersionsRefusesCommitsAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> damage;
    const char* found;  // a part of what the problem says
  };
  const Case cases[] = {
      {"unreadable lines", [](const TempDir& d) { d.Write(".Pelto/History.txt", "x\r\ny\r\n"); },
       "line 1 ('x') names no version"},
      {"the last line lost",
       [](const TempDir& d) { d.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n"); },
       "it does not list 3.dat of Objects"},
      {"no History.txt", [](const TempDir& d) { d.Remove(".Pelto/History.txt"); },
       "it does not list 1.dat, 2.dat, 3.dat of Objects"},
      {"a line twice",
       [](const TempDir& d) {
         d.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n3.dat\r\n3.dat\r\n");
       },
       "it lists version 3 twice"},
      {"the newest container gone", [](const TempDir& d) { d.Remove(".Pelto/Objects/3.dat"); },
       "it lists '3.dat', which is not in Objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeThreeVersions(dir);
    c.damage(dir);
    TPelto_Engine e(dir.Path());
    e.Load();
    const TRepositoryProblem* p = Find(e, TProblemKind::DamagedHistory);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->RefusesCommits);
    EXPECT_NE(p->What.find(c.found), std::string::npos) << p->What;
    EXPECT_NE(p->Remedy.find("pelto-cli repair"), std::string::npos);

    Stage(e, "a.txt", "three\n");
    // Taken after staging, so only what the commit attempts is compared.
    const auto before = RepositoryFiles(dir);
    try {
      e.Commit("next", "", 0, "");
      FAIL() << "committed";
    } catch (const EDamaged& error) {
      EXPECT_NE(std::string(error.what()).find("pelto-cli repair"), std::string::npos);
    }
    // Last() can be null here, so the two edits are tried only when there is a newest container.
    if (TMyContaner* last = e.Store->Last()) {
      EXPECT_THROW(e.ChangeLastCommit("x", "", *last, *e.Index, ""), EDamaged);
      EXPECT_THROW(e.EditCommit(*last, "x", "", "", 0), EDamaged);
    }
    EXPECT_EQ(RepositoryFiles(dir), before);
  }
}

// Losing 1.dat while History.txt still lists 3.dat as the newest is only LostVersions: it does not
// refuse commits, and the next commit takes number 4.
TEST(Problems, AVersionGoneBeforeTheNewestIsToldButBlocksNothing) {
  TempDir dir;
  MakeThreeVersions(dir);
  dir.Remove(".Pelto/Objects/1.dat");
  TPelto_Engine e(dir.Path());
  e.Load();
  EXPECT_EQ(Find(e, TProblemKind::DamagedHistory), nullptr);
  const TRepositoryProblem* p = Find(e, TProblemKind::LostVersions);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->What, ".Pelto/Objects/1.dat, listed in History.txt, is gone");
  EXPECT_FALSE(p->RefusesCommits);
  Stage(e, "a.txt", "three\n");
  EXPECT_EQ(e.Commit("next", "", 0, "").Version, 4);
}

TEST(Problems, ACommitNeverWritesOverAVersionFile) {
  TempDir dir;
  MakeThreeVersions(dir);
  TPelto_Engine e(dir.Path());
  e.Load();
  Stage(e, "a.txt", "three\n");
  // A version that appeared after loading (History.txt lost it, or
  // another writer got in): the commit would take its number.
  dir.Write(".Pelto/Objects/4.dat", "not to be lost");
  const auto before = RepositoryFiles(dir);
  try {
    e.Commit("next", "", 0, "");
    FAIL() << "committed";
  } catch (const EDamaged& error) {
    EXPECT_NE(std::string(error.what()).find("Objects/4.dat exists already"), std::string::npos)
        << error.what();
  }
  auto after = RepositoryFiles(dir);
  // Only the link of version 3 to the next one, which is harmless alone.
  after.erase(".Pelto/Objects/3.dat");
  auto expected = before;
  expected.erase(".Pelto/Objects/3.dat");
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(dir.Exists(".Pelto/Journal.txt"));
}

// An index that is cut short or names a file outside the working copy or inside .Pelto is read as
// empty and kept aside under another name, never written over.
TEST(Problems, ADamagedIndexIsKeptAsideAndNothingShowsStaged) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* why;
  };
  // naming(name) gives a function returning the saved bytes of an index container holding one file
  // of that name with its digest set; the cut-short case keeps only the first 30 bytes.
  auto naming = [](const char* name) {
    return [name] {
      TMyContaner index;
      TMyFile& f = index.Files.Add();
      f.SetFileName(name);
      f.SetContent(TContent("x"));
      f.CalcDigest();
      return index.SaveToBuffer();
    };
  };
  const Case cases[] = {
      {"cut short", [&] { return naming("a.txt")().substr(0, 30); }, "Corrupted container"},
      {"a name outside the working copy", naming("..\\outside.txt"), "outside the working copy"},
      {"a name in the repository folder", naming(".PELTO\\Objects\\1.dat"), "Unsafe file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeThreeVersions(dir);
    const std::string damaged = c.bytes();
    dir.Write(".Pelto/Index.dat", damaged);
    {
      // Only looking (another process may write): nothing moves yet.
      TPelto_Engine looking(dir.Path());
      looking.Load(true, false);
      EXPECT_TRUE(looking.Index->Files.Empty());
      const TRepositoryProblem* p = Find(looking, TProblemKind::IndexSetAside);
      ASSERT_NE(p, nullptr);
      EXPECT_NE(p->What.find(c.why), std::string::npos) << p->What;
      EXPECT_EQ(dir.Read(".Pelto/Index.dat"), damaged);
      // The next write of the index keeps it aside first, never over it.
      Stage(looking, "a.txt", "three\n");
      // Staging saved the index, and before that the damaged bytes were copied to
      // Index-damaged.dat.
      EXPECT_EQ(dir.Read(".Pelto/Index-damaged.dat"), damaged);
    }
    // An engine that may write keeps it aside at once.
    dir.Write(".Pelto/Index.dat", damaged);
    TPelto_Engine e(dir.Path());
    e.Load();
    EXPECT_TRUE(e.Index->Files.Empty());
    EXPECT_FALSE(dir.Exists(".Pelto/Index.dat"));
    // Index-damaged.dat is taken by the pass above, so this copy goes to Index-damaged-2.dat, and
    // Index.dat itself is gone.
    EXPECT_EQ(dir.Read(".Pelto/Index-damaged-2.dat"), damaged);
    const TRepositoryProblem* p = Find(e, TProblemKind::IndexSetAside);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->What.find("kept as .Pelto/Index-damaged-2.dat"), std::string::npos) << p->What;
  }
}

}  // namespace
}  // namespace pelto
