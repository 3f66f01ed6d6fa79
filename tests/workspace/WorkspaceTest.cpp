// The workspace as a window holds it: opening, the commit mode, refusals,
// progress and cancelling, and the kinds of its errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "ThreadRunner.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "settings/uOptions.h"
#include "support/TestSupport.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;

// Every file of the repository folder with its bytes.
std::map<std::string, std::string> RepositoryFiles(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string folder : {".Pelto", ".Pelto/Objects"})
    for (const auto& e : platform::ListDirectory(dir / folder))
      if (!e.Info.IsDirectory) files[folder + "/" + e.Name] = dir.Read(folder + "/" + e.Name);
  return files;
}

template <class Error>
std::string Raised(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

// Version 1 with a.txt and b.txt, then a.txt changed and staged.
void Prepare(const TempDir& dir) {
  dir.Write("a.txt", "alpha\n");
  dir.Write("b.txt", "bravo\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  dir.Write("a.txt", "alpha two\n");
  w.Rescan();
  w.Stage(w.UnstagedRows());
}

// The rows of `list` by name, in the order asked.
std::vector<TListItemData*> Rows(const std::vector<TListItemData*>& list,
                                 std::initializer_list<std::string_view> names) {
  std::vector<TListItemData*> out;
  for (std::string_view n : names)
    for (TListItemData* r : list)
      if (r->FileName == n) out.push_back(r);
  EXPECT_EQ(out.size(), names.size());
  return out;
}

std::vector<std::string> Names(const std::vector<TListItemData*>& list) {
  std::vector<std::string> out;
  for (const TListItemData* r : list) out.push_back(r->FileName);
  return out;
}

TEST(Workspace, ASelectionMayNameBothSidesOfARenameButNoRowTwice) {
  TempDir dir;
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) dir.Write(n, std::string(n) + "\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  w.Rescan();
  ASSERT_TRUE(w.RenameFile("a.txt", "d.txt"));
  dir.Write("b.txt", "b two\n");
  dir.Write("e.txt", "e\n");
  w.Rescan();

  // Both sides of the pair with other rows between them: the pair counts once.
  EXPECT_EQ(w.Stage(Rows(w.UnstagedRows(), {"d.txt", "b.txt", "a.txt", "e.txt"})), 3);
  EXPECT_TRUE(w.UnstagedRows().empty());
  EXPECT_EQ(Names(w.StagedRows()), (std::vector<std::string>{"a.txt", "b.txt", "d.txt", "e.txt"}));
  EXPECT_EQ(w.Unstage(Rows(w.StagedRows(), {"a.txt", "e.txt", "d.txt"})), 2);
  EXPECT_EQ(Names(w.StagedRows()), (std::vector<std::string>{"b.txt"}));

  // A row named twice is refused, and nothing moves.
  const auto unstaged = Names(w.UnstagedRows());
  const std::string index = dir.Read(".Pelto/Index.dat");
  const auto e = Rows(w.UnstagedRows(), {"e.txt", "e.txt"});
  EXPECT_THROW(w.Stage(e), EInternalError);
  EXPECT_EQ(Names(w.UnstagedRows()), unstaged);
  EXPECT_EQ(dir.Read(".Pelto/Index.dat"), index);

  // What was staged is what is committed.
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"second", "", "", 0});
  w.Rescan();
  EXPECT_TRUE(w.UnstagedRows().empty());
  EXPECT_TRUE(w.StagedRows().empty());
  EXPECT_EQ(dir.Read("d.txt"), "a.txt\n");
}

// Unstaging leaves the lists as a fresh scan reads them: a deletion taken
// back is a missing file, which a revert restores.
TEST(Workspace, AnUnstagedDeletionIsAMissingFileAgain) {
  TempDir dir;
  Prepare(dir);
  dir.Remove("b.txt");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(Rows(w.UnstagedRows(), {"b.txt"}));
  w.Rescan();
  ASSERT_EQ(w.StagedRows().size(), 2u);
  EXPECT_EQ(Rows(w.StagedRows(), {"b.txt"})[0]->Status, lsDeleted);
  w.Unstage(Rows(w.StagedRows(), {"b.txt"}));
  EXPECT_EQ(Rows(w.UnstagedRows(), {"b.txt"})[0]->Status, lsMissing);
  TWorkspace fresh;
  fresh.OpenProject(dir.Path());
  EXPECT_EQ(Rows(fresh.UnstagedRows(), {"b.txt"})[0]->Status, lsMissing);
  w.Revert(Rows(w.UnstagedRows(), {"b.txt"}));
  EXPECT_EQ(dir.Read("b.txt"), "bravo\n");
}

// A staged deletion whose file came back is listed staged as missing, and
// nothing unstaged; taken back, the file shows as a scan shows it.
TEST(Workspace, AnUnstagedDeletionOfAFileThatCameBackIsThatFilesChange) {
  const struct {
    const char* Content;
    std::vector<std::string> Unstaged;  // name and status
  } cases[] = {
      {"bravo\n", {}},
      {"bravo two\n", {"b.txt lsModified"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    TempDir dir;
    Prepare(dir);
    dir.Remove("b.txt");
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(Rows(w.UnstagedRows(), {"b.txt"}));
    dir.Write("b.txt", c.Content);
    w.Rescan();
    ASSERT_EQ(Rows(w.StagedRows(), {"b.txt"})[0]->Status, lsMissing);
    EXPECT_TRUE(w.UnstagedRows().empty());
    EXPECT_EQ(w.Unstage(Rows(w.StagedRows(), {"b.txt"})), 1);
    auto described = [](const std::vector<TListItemData*>& rows) {
      std::vector<std::string> out;
      for (const TListItemData* r : rows) out.push_back(r->FileName + " " + StatusName(r->Status));
      return out;
    };
    EXPECT_EQ(described(w.UnstagedRows()), c.Unstaged);
    EXPECT_EQ(Names(w.StagedRows()), std::vector<std::string>{"a.txt"});
    TWorkspace fresh;
    fresh.OpenProject(dir.Path());
    EXPECT_EQ(described(fresh.UnstagedRows()), c.Unstaged);
    EXPECT_EQ(Names(fresh.StagedRows()), std::vector<std::string>{"a.txt"});
  }
}

// On a runner the work builds and saves the staged snapshot while the rows
// stay listed, untouched; they move in the finish. Cancelled before it
// saves, it leaves the lists, the snapshot and Index.dat as they were.
TEST(Workspace, StagingOnARunnerMovesTheRowsInItsFinishAndACancelChangesNothing) {
  TempDir dir;
  Prepare(dir);
  for (int i = 0; i < 3; ++i) dir.Write("big" + std::to_string(i) + ".txt", std::string(5000, 'x'));
  TWorkspace w;
  w.OpenProject(dir.Path());
  const std::vector<TListItemData*> unstaged = w.UnstagedRows();
  ASSERT_EQ(unstaged.size(), 3u);
  const auto files = RepositoryFiles(dir);
  std::vector<std::string> heard;
  auto record = [&](std::exception_ptr error, int count) {
    try {
      RaiseFailure(error);
      heard.push_back(std::to_string(count));
    } catch (const EPeltoError& e) {
      heard.push_back(std::string(e.what()) + " " + std::to_string(count));
    }
  };
  // Cancelled while staging, and while compressing for the save.
  for (const char* stage : {"Staging", "Compressing"}) {
    SCOPED_TRACE(stage);
    TCancelToken cancel;
    TProgress progress(
        [&](const TProgressCounts& c) {
          if (std::string_view(c.Stage) == stage) cancel.Cancel();
        },
        &cancel);
    TInlineRunner runner(progress);
    heard.clear();
    w.Stage(unstaged, runner, record);
    EXPECT_EQ(heard, std::vector<std::string>{std::string(ECancelled().what()) + " 0"});
    EXPECT_EQ(w.UnstagedRows(), unstaged);
    EXPECT_EQ(Names(w.StagedRows()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(w.Engine()->Index->Files.Count(), 1);
    EXPECT_EQ(RepositoryFiles(dir), files);
  }

  test::ThreadRunner runner;
  heard.clear();
  w.Stage(unstaged, runner, record);
  EXPECT_TRUE(w.Busy());
  EXPECT_EQ(w.UnstagedRows(), unstaged);
  EXPECT_THROW(w.Unstage(w.StagedRows()), ERefused);
  runner.Finish();
  EXPECT_FALSE(w.Busy());
  EXPECT_EQ(heard, std::vector<std::string>{"3"});
  EXPECT_TRUE(w.UnstagedRows().empty());
  EXPECT_EQ(Names(w.StagedRows()),
            (std::vector<std::string>{"a.txt", "big0.txt", "big1.txt", "big2.txt"}));
  TWorkspace fresh;
  fresh.OpenProject(dir.Path());
  EXPECT_EQ(Names(fresh.StagedRows()), Names(w.StagedRows()));

  // Unstaging on the runner, the same way.
  heard.clear();
  w.Unstage(Rows(w.StagedRows(), {"big1.txt"}), runner, record);
  EXPECT_EQ(Names(w.UnstagedRows()), std::vector<std::string>{});
  runner.Finish();
  EXPECT_EQ(heard, std::vector<std::string>{"1"});
  EXPECT_EQ(Names(w.UnstagedRows()), std::vector<std::string>{"big1.txt"});
}

TEST(Workspace, RefusesWhatTheWindowRefuses) {
  TempDir dir;
  TWorkspace w;
  EXPECT_EQ(Raised<ERefused>([&] { w.Rescan(); }), "Repository is not loaded.");
  EXPECT_EQ(Raised<ERefused>([&] { w.Commit({}); }), "Repository is not loaded.");
  EXPECT_EQ(Raised<ENotFound>([&] { w.OpenProject(dir / "missing/"); }),
            "Project directory not exists.\n\r(" + dir / "missing/" + ")");
  EXPECT_EQ(w.ProjectDir(), "");
  EXPECT_FALSE(w.IsLoaded());

  dir.Write("a.txt", "alpha\n");
  w.OpenProject(dir.Path());
  EXPECT_EQ(Raised<ERefused>([&] { w.Commit({"nothing", "", "", 0}); }), "No files for commit.");
  EXPECT_FALSE(w.CanChangeLastCommit());
  EXPECT_FALSE(platform::PathExists(dir / ".Pelto"));
}

TEST(Workspace, WhatIsStagedWhileChangingTheLastCommitSurvivesARescan) {
  TempDir dir;
  Prepare(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  ASSERT_TRUE(w.CanChangeLastCommit());
  w.SetMode(TCommitMode::ChangeLastCommit);
  EXPECT_EQ(w.LastCommitComment(), "first");
  dir.Write("c.txt", "charlie\n");
  w.Rescan();
  ASSERT_EQ(w.UnstagedRows().size(), 1u);
  w.Stage(w.UnstagedRows());  // in memory only, while the last commit is changed
  w.Rescan();
  std::vector<std::string> staged;
  for (const TListItemData* r : w.StagedRows()) staged.push_back(r->FileName);
  EXPECT_EQ(staged, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  const TCommitOutcome out = w.Commit({"  first, changed \n", "", "", 0});
  EXPECT_TRUE(out.Changed);
  EXPECT_EQ(out.Version, 1);
  EXPECT_EQ(w.Mode(), TCommitMode::NewCommit);
  EXPECT_TRUE(w.UnstagedRows().empty() && w.StagedRows().empty());
  EXPECT_EQ(w.Engine()->Store->Last()->Comment, "first, changed");
}

TEST(Workspace, ProgressCountsEveryFileAndItsBytesEvenWhenNothingIsRead) {
  TempDir dir;
  Prepare(dir);
  for (int scan = 0; scan < 2; ++scan) {
    TProgressCounts last;
    TProgress progress([&](const TProgressCounts& c) { last = c; });
    TWorkspace w;
    w.OpenProject(dir.Path(), progress);
    EXPECT_STREQ(last.Stage, "Scanning");
    EXPECT_EQ(last.FilesTotal, 2u);
    EXPECT_EQ(last.FilesDone, 2u);
    EXPECT_EQ(last.BytesTotal, 16u);  // "alpha two\n" and "bravo\n"
    EXPECT_EQ(last.BytesDone, 16u);
  }
}

// Texts whose bytes changed are compared line by line after the files are
// read: a stage of its own, counting the files and their bytes, that a
// cancel stops; a change of line ends alone is no change.
TEST(Workspace, ChangedTextsAreComparedAsAStageOfTheirOwn) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "line " + std::to_string(i) + "\n";
  for (int f = 0; f < 6; ++f) dir.Write("t" + std::to_string(f) + ".txt", lines);
  dir.Write("data.exe", lines);
  {
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
    w.CommitStaged({"first", "", "", 0});
  }
  std::string crlf = lines;
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2)
    crlf.insert(at, "\r");
  for (int f = 0; f < 5; ++f) dir.Write("t" + std::to_string(f) + ".txt", lines + "more\n");
  dir.Write("t5.txt", crlf);
  dir.Write("data.exe", crlf);  // binary by its name: its bytes decide
  const std::uint64_t compared = 5 * (lines.size() + 5) + crlf.size();

  std::vector<TProgressCounts> seen;
  TProgress progress([&](const TProgressCounts& c) { seen.push_back(c); });
  TWorkspace w;
  w.OpenProject(dir.Path(), progress);
  std::vector<std::string> rows;
  for (const TListItemData* r : w.UnstagedRows()) rows.push_back(r->FileName);
  EXPECT_EQ(rows, (std::vector<std::string>{"data.exe", "t0.txt", "t1.txt", "t2.txt", "t3.txt",
                                            "t4.txt"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_STREQ(seen.back().Stage, "Comparing");
  EXPECT_EQ(seen.back().FilesTotal, 6u);
  EXPECT_EQ(seen.back().FilesDone, 6u);
  EXPECT_EQ(seen.back().BytesTotal, compared);
  EXPECT_EQ(seen.back().BytesDone, compared);

  TCancelToken cancel;
  TProgress cancelling(
      [&](const TProgressCounts& c) {
        if (std::string_view(c.Stage) == "Comparing") cancel.Cancel();
      },
      &cancel);
  TWorkspace other;
  EXPECT_THROW(other.OpenProject(dir.Path(), cancelling), ECancelled);
}

// A staged content with the working file's digest is known unchanged
// without reading it: here it could not be read at all.
TEST(Workspace, AStagedContentWithTheWorkingFilesDigestIsNotRead) {
  TempDir dir;
  dir.Write("a.txt", "alpha\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  dir.Write("a.txt", std::string(1000, 'a') + "\n");
  dir.Write("n.txt", std::string(1000, 'n') + "\n");
  w.Rescan();
  w.Stage(w.UnstagedRows());
  {
    TMyContaner index;
    index.LoadFromFile(dir / ".Pelto/Index.dat");
    auto garbage = std::make_shared<TBlob>();
    garbage->Data = std::string(300, '\x7f');
    for (TMyFile& f : index.Files) f.SetContent(TContent::FromStored(garbage, garbage->Data, true));
    dir.Write(".Pelto/Index.dat", index.SaveToBuffer());
  }
  TWorkspace again;
  again.OpenProject(dir.Path());
  EXPECT_TRUE(again.UnstagedRows().empty());
  std::vector<std::string> staged;
  for (const TListItemData* r : again.StagedRows())
    staged.push_back(std::string(StatusName(r->Status)) + " " + r->FileName);
  EXPECT_EQ(staged, (std::vector<std::string>{"lsModified a.txt", "lsAdded n.txt"}));
  // Changed once more, the staged content is compared, and found damaged.
  dir.Write("a.txt", "other\n");
  EXPECT_THROW(again.Rescan(), EDamaged);
}

// Repository files cut short by another program while they are read: the
// status cache then counts as absent; a staged snapshot cut short under a
// commit stops it, and nothing is written.
TEST(Workspace, FilesCutShortUnderTheWorkAreRefusedOrCountAsAbsent) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\n";
  dir.Write("t.txt", text);
  dir.Write("u.txt", "u\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
  dir.Write("u.txt", "u two\n");
  w.Rescan();
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"second", "", "", 0});  // t.txt's content is inherited
  w.RebuildCacheOnly();
  ASSERT_TRUE(dir.Exists(".Pelto/Cache.dat"));
  dir.Write("t.txt", text + "more\n");

  auto cutAt = [&](const char* stage, const std::string& file) {
    return [&dir, stage, file, done = false](const TProgressCounts& c) mutable {
      if (done || std::string_view(c.Stage) != stage) return;
      done = true;
      ASSERT_EQ(::truncate((dir / file).c_str(), 100), 0);
    };
  };
  TProgress scan(cutAt("Comparing", ".Pelto/Cache.dat"));
  w.OpenProject(dir.Path(), scan);
  ASSERT_EQ(w.UnstagedRows().size(), 1u);
  EXPECT_EQ(w.UnstagedRows()[0]->FileName, "t.txt");
  ASSERT_FALSE(w.Warnings().empty());
  EXPECT_NE(w.Warnings().back().find("Cache.dat\" changed while it was read"), std::string::npos);

  w.Stage(w.UnstagedRows());
  const auto before = RepositoryFiles(dir);
  TProgress commit(cutAt("Compressing", ".Pelto/Index.dat"));
  const std::string error = Raised<EStaleError>([&] {
    w.CommitStaged({"third", "", "", 0}, commit);
  });
  EXPECT_NE(error.find("Index.dat\" changed while it was read"), std::string::npos) << error;
  auto after = RepositoryFiles(dir);
  after.erase(".Pelto/Index.dat");
  auto expected = before;
  expected.erase(".Pelto/Index.dat");
  EXPECT_EQ(after, expected);
}

TEST(Workspace, StagingAndCommittingReportTheirCompression) {
  // Contents of 256 bytes and more are compressed when the staged index is
  // written; the commit reuses those blocks and compresses nothing again.
  TempDir dir;
  for (int i = 0; i < 5; ++i) dir.Write("big" + std::to_string(i) + ".txt", std::string(300, 'x'));
  dir.Write("small.txt", "s\n");
  std::vector<TProgressCounts> seen;
  TProgress progress([&](const TProgressCounts& c) { seen.push_back(c); });
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows(), progress);
  ASSERT_FALSE(seen.empty());
  EXPECT_STREQ(seen.back().Stage, "Compressing");
  EXPECT_EQ(seen.back().FilesTotal, 5u);
  EXPECT_EQ(seen.back().FilesDone, 5u);
  EXPECT_EQ(seen.back().BytesDone, 1500u);
  seen.clear();
  const TCommitOutcome outcome = w.CommitStaged({"c", "", "", 0}, progress);
  EXPECT_TRUE(outcome.DefaultAuthor);
  EXPECT_EQ(outcome.UserName, TPelto_Engine::kDefaultUserName);
  ASSERT_FALSE(seen.empty());
  EXPECT_STREQ(seen.front().Stage, "Compressing");
}

TEST(Workspace, ACommitIsByTheAuthorGivenElseANewOneByTheOptionsAndAChangedOneKeepsItsOwn) {
  TOptions options;
  options.UserName = "Opal";
  options.EMail = "opal@example.org";
  const struct {
    const char* Case;
    bool Change;
    std::string UserName, EMail;
    const TOptions* Options;
    std::string ExpectName, ExpectEMail;
  } cases[] = {
      {"new, options", false, "", "", &options, "Opal", "opal@example.org"},
      {"new, name given", false, "Gil", "", &options, "Gil", "opal@example.org"},
      {"new, nothing", false, "", "", nullptr, TPelto_Engine::kDefaultUserName,
       TPelto_Engine::kDefaultEMail},
      {"changed, options", true, "", "", &options, "First", "first@example.org"},
      {"changed, given", true, "Gil", "gil@example.org", &options, "Gil", "gil@example.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TempDir dir;
    dir.Write("a.txt", "a\n");
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
    w.Commit({"first", "First", "first@example.org", 0});
    dir.Write("a.txt", "a two\n");
    w.SetMode(c.Change ? TCommitMode::ChangeLastCommit : TCommitMode::NewCommit);
    w.Stage(w.UnstagedRows());
    TCommitRequest request{"next", c.UserName, c.EMail, 0, c.Options};
    const TCommitOutcome outcome = w.Commit(request);
    EXPECT_EQ(outcome.Changed, c.Change);
    EXPECT_EQ(w.Engine()->Store->Last()->UserName, c.ExpectName);
    EXPECT_EQ(w.Engine()->Store->Last()->EMail, c.ExpectEMail);
    EXPECT_EQ(outcome.UserName, c.ExpectName);
  }
}

TEST(Workspace, TheCheckOfARepositoryReportsItsStepsAndStopsWhenAsked) {
  TempDir dir;
  Prepare(dir);
  TProgressCounts last;
  TProgress progress([&](const TProgressCounts& c) { last = c; });
  EXPECT_TRUE(VerifyRepository(dir.Path(), progress).Healthy());
  EXPECT_EQ(last.FilesTotal, 3u);  // one version, the index, the cache
  EXPECT_EQ(last.FilesDone, 3u);
  TCancelToken cancel;
  cancel.Cancel();
  TProgress cancelled({}, &cancel);
  EXPECT_THROW(VerifyRepository(dir.Path(), cancelled), ECancelled);
}

TEST(Workspace, ACancelledScanWritesNothingAndLeavesNothingLoaded) {
  TempDir dir;
  Prepare(dir);
  // What the scan would write at its end: a change staged before its file
  // was renamed moves to the new name, and what it learnt of the files.
  {
    TWorkspace w;
    w.OpenEngine(dir.Path());
    ASSERT_TRUE(w.RenameFile("a.txt", "moved.txt"));
  }
  platform::RemoveFile(dir / ".Pelto/Stat.dat");
  const auto before = RepositoryFiles(dir);
  TCancelToken cancel;
  TProgress progress(
      [&](const TProgressCounts& c) {
        if (c.FilesDone > 0) cancel.Cancel();
      },
      &cancel);
  TWorkspace w;
  EXPECT_THROW(w.OpenProject(dir.Path(), progress), ECancelled);
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(w.ProjectDir(), dir.Path());
  EXPECT_EQ(RepositoryFiles(dir), before);
  // Not cancelled, the same scan moves the staged change.
  w.Rescan();
  EXPECT_NE(RepositoryFiles(dir).at(".Pelto/Index.dat"), before.at(".Pelto/Index.dat"));
}

TEST(Workspace, ACommitCancelledBeforeItWritesLeavesEverythingStaged) {
  TempDir dir;
  Prepare(dir);
  dir.Write("big.txt", std::string(100000, 'x'));
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  const auto before = RepositoryFiles(dir);
  TCancelToken cancel;
  cancel.Cancel();
  TProgress progress({}, &cancel);
  EXPECT_THROW(w.CommitStaged({"never", "", "", 0}, progress), ECancelled);
  EXPECT_EQ(RepositoryFiles(dir), before);
  EXPECT_EQ(w.Engine()->Index->Files.Count(), 2);
  EXPECT_EQ(w.Commit({"second", "", "", 0}).Version, 2);
  EXPECT_TRUE(w.StagedRows().empty());
}

TEST(Workspace, AFailedWriteLeavesNoFoldersAndNoHalfWrittenFileInTheList) {
  TempDir dir;
  dir.Write("deep/er/still/f.txt", "f\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.Commit({"first", "", "", 0});
  dir.Remove("deep");
  w.Rescan();
  ASSERT_EQ(w.UnstagedRows().size(), 1u);
  platform::fault::FailNth(platform::fault::Op::Write, 1);
  EXPECT_THROW(w.Revert(w.UnstagedRows()), EFileError);
  platform::fault::Reset();
  EXPECT_FALSE(platform::PathExists(dir / "deep"));
  EXPECT_EQ(w.UnstagedRows().size(), 1u);

  // What a write stopped half way leaves is nobody's file.
  dir.Write(".f.txt.pelto-tmp-a1B2c3", "half");
  w.Rescan();
  ASSERT_EQ(w.UnstagedRows().size(), 1u);
  EXPECT_EQ(w.UnstagedRows()[0]->FileName, "deep\\er\\still\\f.txt");
}

// While the last commit is changed the staged snapshot lives in memory: a
// file staged there and edited afterwards keeps the bytes it was staged
// with, and the scans after the edit work.
TEST(Workspace, AFileStagedIntoTheLastCommitKeepsItsBytesWhenEditedAfter) {
  TempDir dir;
  dir.Write("a.txt", "a\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  w.Stage(w.UnstagedRows());
  w.Commit({"first", "", "", 0});
  w.SetMode(TCommitMode::ChangeLastCommit);
  dir.Write("b.txt", "staged\n");
  w.Rescan();
  std::vector<TListItemData*> b;
  for (TListItemData* r : w.UnstagedRows())
    if (r->FileName == "b.txt") b.push_back(r);
  ASSERT_EQ(b.size(), 1u);
  w.Stage(b);
  dir.Write("b.txt", "edited after staging, longer\n");
  ASSERT_NO_THROW(w.Rescan());
  ASSERT_EQ(w.UnstagedRows().size(), 1u);
  EXPECT_EQ(w.UnstagedRows()[0]->FileName, "b.txt");
  const TCommitOutcome outcome = w.CommitStaged({"first, with b", "", "", 0});
  EXPECT_TRUE(outcome.Changed);
  TPelto_Engine engine(dir.Path());
  engine.Load();
  TMyFile* record = engine.Store->LoadedContainer(1)->Files.Find("b.txt");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->Content.Bytes()), "staged\n");
}

// A change of the last commit rewrites the version Cache.dat copies. When
// the change is made but its cache cannot be written (each write of it
// failing in turn), no copy of the version as it was is left behind: the
// repository verifies, and the next look sees the change.
TEST(Workspace, AChangedLastCommitLeavesNoCacheOfTheVersionAsItWas) {
  bool cacheFailed = false;
  for (int n = 1; n < 40 && !cacheFailed; ++n) {
    TempDir dir;
    dir.Write("a.txt", "a\n");
    {
      TWorkspace w;
      w.OpenProject(dir.Path());
      w.Stage(w.UnstagedRows());
      w.Commit({"first", "", "", 0});
    }
    TWorkspace w;
    w.OpenProject(dir.Path());  // builds Cache.dat of version 1
    ASSERT_TRUE(dir.Exists(".Pelto/Cache.dat"));
    dir.Write("b.txt", "b\n");
    w.SetMode(TCommitMode::ChangeLastCommit);
    w.Stage(w.UnstagedRows());
    platform::fault::FailNth(platform::fault::Op::Write, n);
    TCommitOutcome outcome;
    try {
      outcome = w.CommitStaged({"first, with b", "", "", 0});
    } catch (const EPeltoError&) {
      platform::fault::Reset();
      continue;  // the change itself failed: tested elsewhere
    }
    platform::fault::Reset();
    if (outcome.Warnings.empty()) break;  // every write is past
    cacheFailed = true;
    TProgress progress;
    EXPECT_TRUE(VerifyRepository(dir.Path(), progress).Healthy()) << "write " << n;
    TWorkspace again;
    again.OpenProject(dir.Path());
    EXPECT_TRUE(again.UnstagedRows().empty()) << "write " << n;
    EXPECT_TRUE(again.StagedRows().empty()) << "write " << n;
  }
  EXPECT_TRUE(cacheFailed);
}

// What the window shows and refuses while the repository is damaged: a
// damaged History.txt lasts over rescans and refuses commits (looking still
// works) until it is repaired; an Index.dat set aside is told by the load
// that set it aside and refuses nothing.
TEST(Workspace, TellsWhatIsDamagedAndRefusesCommitsUntilRepaired) {
  TempDir dir;
  Prepare(dir);
  const std::string history = dir.Read(".Pelto/History.txt");
  dir.Write(".Pelto/History.txt", "garbage\r\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  ASSERT_EQ(w.Problems().size(), 1u);
  EXPECT_EQ(w.Problems()[0].Kind, TProblemKind::DamagedHistory);
  EXPECT_NE(w.Problems()[0].Remedy.find("pelto-cli repair"), std::string::npos);
  EXPECT_TRUE(w.RefusesCommits());
  EXPECT_FALSE(w.UnstagedRows().empty());
  w.Rescan();
  EXPECT_TRUE(w.RefusesCommits());
  const auto before = RepositoryFiles(dir);
  try {
    w.Commit({"lost", "", "", 0});
    FAIL() << "a damaged repository took a commit";
  } catch (const EPeltoError& e) {
    EXPECT_EQ(ErrorKind(e), TErrorKind::Damaged) << e.what();
  }
  EXPECT_EQ(RepositoryFiles(dir), before);

  w.Close();
  RepairRepository(dir.Path());
  EXPECT_EQ(dir.Read(".Pelto/History.txt"), history);
  w.OpenProject(dir.Path());
  EXPECT_TRUE(w.Problems().empty());
  EXPECT_FALSE(w.RefusesCommits());

  dir.Write(".Pelto/Index.dat", "not an index");
  w.Rescan();
  ASSERT_EQ(w.Problems().size(), 1u);
  EXPECT_EQ(w.Problems()[0].Kind, TProblemKind::IndexSetAside);
  EXPECT_FALSE(w.RefusesCommits());
  EXPECT_TRUE(w.StagedRows().empty());
  EXPECT_EQ(dir.Read(".Pelto/Index-damaged.dat"), "not an index");
  // Set aside, it is no longer in the way: the next load has nothing to tell.
  w.Rescan();
  EXPECT_TRUE(w.Problems().empty());
}

TEST(Workspace, ErrorsSayWhatKindOfFailureTheyAre) {
  TempDir dir;
  Prepare(dir);
  TWorkspace one, other;
  one.OpenProject(dir.Path());
  other.OpenProject(dir.Path());
  one.Commit({"by one", "", "", 0});
  // The other view is stale: writing from it would undo the first one's work.
  try {
    other.Unstage(other.StagedRows());
    FAIL() << "a stale view wrote";
  } catch (const EPeltoError& e) {
    EXPECT_EQ(ErrorKind(e), TErrorKind::Stale) << e.what();
  }
  const struct {
    std::function<void()> Fn;
    TErrorKind Kind;
  } cases[] = {
      {[] { throw ERefused("No files for commit."); }, TErrorKind::Refused},
      {[] { throw ECancelled(); }, TErrorKind::Cancelled},
      {[] { throw EBusyError("busy"); }, TErrorKind::Busy},
      {[] { throw EUnsafeName("unsafe"); }, TErrorKind::Damaged},
      {[] { throw EFileError("disk full"); }, TErrorKind::Failed},
      {[] { throw std::logic_error("oops"); }, TErrorKind::Internal},
  };
  for (const auto& c : cases) {
    try {
      c.Fn();
    } catch (const std::exception& e) {
      EXPECT_EQ(ErrorKind(e), c.Kind) << e.what();
    }
  }
}

}  // namespace
}  // namespace pelto
