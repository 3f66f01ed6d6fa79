// Names in the repository folder, as only a damaged or hostile file can
// hold them, never reach the repository's own files.

#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

TEST(CliRepositoryFolder, ACommittedNameThereIsNeverWritten) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{".Pelto\\History.txt", "not a history\n"}, {"a.txt", "a\n"}}});
  dir.Write("a.txt", "a\n");
  const std::string history = dir.Read(".Pelto/History.txt");

  auto r = RunCliIn(dir.Path(), {"revert", "--yes", ".Pelto/History.txt"});
  EXPECT_EQ(r.Code, 1);
  // The rejected name is quoted as the version stores it, with backslashes.
  EXPECT_EQ(r.Err, "pelto-cli: Unsafe file name in repository: \".Pelto\\History.txt\"\n");
  // The repository folder's name is matched regardless of letter case, so .pelto is refused as
  // well.
  r = RunCliIn(dir.Path(), {"mv", "a.txt", ".pelto/a.txt"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "pelto-cli: Unsafe file name in repository: \".pelto\\a.txt\"\n");
  // Neither refused command wrote anything: History.txt and a.txt are unchanged, and no file was
  // created under .pelto.
  EXPECT_EQ(dir.Read(".Pelto/History.txt"), history);
  EXPECT_EQ(dir.Read("a.txt"), "a\n");
  EXPECT_FALSE(dir.Exists(".pelto/a.txt"));
}

// An index naming a file in the repository folder is not loaded. Load starts with an empty index
// and keeps the bad file aside under a different name.
TEST(CliRepositoryFolder, AnIndexNamingItIsNeverActedOn) {
  TempDir dir;
  TMyContaner index;
  index.Files.Add().SetFileName(".PELTO\\Objects\\1.dat");
  dir.Write(".Pelto/Index.dat", index.SaveToBuffer());
  TPelto_Engine e(dir.Path());
  e.Load();
  EXPECT_TRUE(e.Index->Files.Empty());
  EXPECT_FALSE(dir.Exists(".Pelto/Index.dat"));  // kept aside, as Index-damaged.dat
  EXPECT_TRUE(dir.Exists(".Pelto/Index-damaged.dat"));
}

}  // namespace
}  // namespace pelto
