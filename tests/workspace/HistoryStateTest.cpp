// The history window's state on real repositories: the commits and the
// files of each, the look of every kind of record, the commands and their
// refusals, the edit of a commit, one file's history through a rename, and
// the window's action table. Also what the main window's workspace makes
// of the rewrites: staged changes stay committable, the cache agrees.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/uPeltoVerify.h"
#include "engine/uShowChanges.h"
#include "platform/Errors.h"
#include "settings/uOptions.h"
#include "store/uMyTime.h"
#include "support/TestSupport.h"
#include "workspace/HistorySession.h"
#include "workspace/HistoryState.h"
#include "workspace/Rows.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;

// Rescans first so the unstaged list matches the disk, then stages every unstaged row and commits
// them all as one version under the user name "ann".
void CommitAll(TWorkspace& w, const std::string& comment) {
  w.Rescan();
  w.Stage(w.UnstagedRows());
  w.CommitStaged({comment, "ann", "ann@example.org", 0});
}

// Version 1: ten files f0..f9; version 2 changes f1 and adds n.txt;
// version 3 renames f2 to g2 and deletes f3.
void TenFiles(const TempDir& dir) {
  for (int i = 0; i < 10; ++i) dir.Write("d/f" + std::to_string(i), "file " + std::to_string(i));
  TWorkspace w;
  w.OpenProject(dir.Path());
  CommitAll(w, "first\r\nof three\r\nlines");
  dir.Write("d/f1", "file 1 changed");
  dir.Write("n.txt", "new");
  CommitAll(w, "second");
  w.Rescan();
  // The workspace takes backslash names here, while the history window lists the same records with
  // slashes ("d/f2", "d/g2").
  ASSERT_TRUE(w.RenameFile("d\\f2", "d\\g2"));
  dir.Remove("d/f3");
  CommitAll(w, "third");
}

// The inline runner makes Load finish before this returns, so the commits can be read straight
// away. An empty `followed` opens the whole repository's history; a name opens that one file's
// history.
std::unique_ptr<THistoryState> Opened(const TempDir& dir, std::string followed = {}) {
  auto s = std::make_unique<THistoryState>(dir.Path(), std::move(followed));
  TInlineRunner runner;
  s->Load(runner, RaiseFailure);
  return s;
}

// Shows the files of commit row `row`.
void Pick(THistoryState& s, int row, bool linked = false) {
  // RefreshFiles rereads the file list only for a new commit or when `linkedChanged` is set.
  // Calling Pick(s, 1) and then Pick(s, 1, true) rereads the list because the check box changed,
  // not the commit.
  s.SetCurrentCommit(row);
  const bool linkedChanged = s.ShowLinked() != linked;
  s.SetShowLinked(linked);
  s.RefreshFiles(linkedChanged);
}

// Linear search by the slash-separated name. It returns -1 and records a test failure when the row
// is missing, so callers check the result before indexing with it.
int RowNamed(const THistoryState& s, const std::string& name) {
  for (std::size_t i = 0; i < s.Files().size(); ++i)
    if (s.Files()[i].Name == name) return static_cast<int>(i);
  ADD_FAILURE() << "no row " << name;
  return -1;
}

// Returns what() of the first `Error` thrown by `fn`, and any other exception type passes through.
// If nothing is thrown, it records a failure and returns an empty string, so a later find() on the
// text also fails.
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

TEST(HistoryState, ListsCommitsNewestFirstWithRowsAsTallAsTheirComments) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  // Three versions, newest first: row 0 is version 3 and row 2 is version 1.
  ASSERT_EQ(s->Commits().size(), 3u);
  EXPECT_EQ(s->Commits()[0].Version, 3);
  EXPECT_EQ(s->Commits()[2].Comment, "first\r\nof three\r\nlines");
  EXPECT_EQ(s->Commits()[2].Lines, 3);
  EXPECT_EQ(s->Commits()[0].Lines, 1);
  EXPECT_EQ(s->Commits()[0].UserName, "ann");
  EXPECT_EQ(s->CurrentCommit(), 0);
  // The caption ends the repository path with a slash.
  EXPECT_EQ(s->Caption(), "History - [" + dir.Path() + "/]");
}

TEST(HistoryState, ChangedFilesAloneOrEveryRecordWithLinkedFiles) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  // Version 2 holds only its own two records: the changed d/f1 and the new n.txt.
  Pick(*s, 1);  // version 2
  ASSERT_EQ(s->Files().size(), 2u);
  // Picking the same commit again reads nothing; the check box does.
  EXPECT_FALSE(s->RefreshFiles(false));
  Pick(*s, 1, true);
  // With linked files shown, the list is 11 rows: the 10 files of version 1 plus n.txt. Nine of
  // them (f0 and f2..f9) are inherited and drawn grey with picture 9.
  ASSERT_EQ(s->Files().size(), 11u);
  int grey = 0;
  for (const THistoryFileRow& r : s->Files())
    if (r.Inherited) {
      ++grey;
      EXPECT_EQ(r.Color, THistoryTextColor::Grey);
      EXPECT_EQ(r.Picture, 9);
    }
  EXPECT_EQ(grey, 9);

  // Every kind of record: its colour, picture and annotation.
  const struct {
    int Commit;
    const char* Name;
    THistoryTextColor Color;
    int Picture;
    const char* Annotation;
  } table[] = {
      {1, "d/f1", THistoryTextColor::Black, 1, ""},
      {1, "n.txt", THistoryTextColor::Green, 10, ""},
      {0, "d/f3", THistoryTextColor::Red, 5, ""},
      {0, "d/f2", THistoryTextColor::Red, 7, " (Renamed to \"d/g2\")"},
      {0, "d/g2", THistoryTextColor::Black, 6, " (Renamed from \"d/f2\")"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.Name);
    // Commit row 1 is version 2 and row 0 is version 3, where f3 was deleted and f2 renamed to g2.
    Pick(*s, row.Commit);
    const int at = RowNamed(*s, row.Name);
    ASSERT_GE(at, 0);
    const THistoryFileRow& r = s->Files()[static_cast<std::size_t>(at)];
    EXPECT_EQ(r.Color, row.Color);
    EXPECT_EQ(r.Picture, row.Picture);
    EXPECT_EQ(r.Annotation, row.Annotation);
    // Every row here expects NamePart to be the length of the name after its folder: 2 for "f1", 5
    // for "n.txt".
    EXPECT_EQ(r.NamePart, 2u + (r.Name == "n.txt" ? 3u : 0u));
  }
}

TEST(HistoryState, ShowChangesAgainstTheVersionBefore) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  TOptions options;  // the internal comparer
  // Row 2 is version 1, where every file is new, so the left side has no earlier version and is
  // titled "(none)".
  Pick(*s, 2);       // version 1: first versions
  TShowChangesResult r = s->ShowChanges(RowNamed(*s, "d/f0"), options);
  ASSERT_EQ(r.Kind, TShowChangesResult::TKind::SideBySide);
  EXPECT_EQ(r.Comparison->LeftTitle, "(none)");
  EXPECT_EQ(r.Comparison->RightTitle, "File: f0, Version: 1, Revision: 1");

  Pick(*s, 1, true);
  // An inherited record has nothing of its own to compare, so ShowChanges returns Nothing.
  EXPECT_EQ(s->ShowChanges(RowNamed(*s, "d/f0"), options).Kind,
            TShowChangesResult::TKind::Nothing);  // inherited
  r = s->ShowChanges(RowNamed(*s, "d/f1"), options);
  ASSERT_EQ(r.Kind, TShowChangesResult::TKind::SideBySide);
  EXPECT_EQ(r.Comparison->LeftTitle, "File: f1, Version: 1, Revision: 1");
  EXPECT_EQ(r.Comparison->RightTitle, "File: f1, Version: 2, Revision: 2");

  // The old name of a rename shows the file under its new name.
  Pick(*s, 0);
  // In version 3, d/f2 is the old-name record of the rename, and its comparison is titled with
  // f2's earlier revision.
  r = s->ShowChanges(RowNamed(*s, "d/f2"), options);
  ASSERT_EQ(r.Kind, TShowChangesResult::TKind::SideBySide);
  EXPECT_EQ(r.Comparison->LeftTitle, "File: f2, Version: 1, Revision: 2");
}

TEST(HistoryState, InformationSaysWhereTheRecordIsAndWhatItHolds) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  Pick(*s, 0);
  const int at = RowNamed(*s, "d/g2");
  EXPECT_EQ(s->InformationCaption(at), "Information for 'd/g2'");
  // The fields are separated by "\n\r". FileSize 6 is the length of "file 2", the content g2 took
  // over from f2.
  EXPECT_EQ(s->Information(at),
            "FileName: 'g2'\n\rFilePath: 'd'\n\rFileSize: 6\n\rRevision: 2\n\rLinkVersion: "
            "3\n\rContainerVersion: 3\n\rRenamed: True\n\rLinkedFileName: 'd/f2'");
}

TEST(HistoryState, SavesAnInheritedRecordsContentByteForByte) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  // In version 3, d/f1 is inherited from version 2, so the saved bytes are version 2's "file 1
  // changed".
  Pick(*s, 0, true);
  s->SaveContent(RowNamed(*s, "d/f1"), dir / "saved");
  EXPECT_EQ(dir.Read("saved"), "file 1 changed");
  Pick(*s, 0);
  // d/f3 is a deletion record with no content. Saving it is refused with ERefused, and no file is
  // written.
  EXPECT_NE(
      Raised<ERefused>([&] { s->SaveContent(RowNamed(*s, "d/f3"), dir / "x"); }).find("no content"),
      std::string::npos);
  EXPECT_FALSE(dir.Exists("x"));
}

TEST(HistoryState, RemoveTakesTheRecordOutAtOnceAndOnDisk) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  Pick(*s, 0);
  // Version 3 holds three records: f3's deletion and both sides of the f2-to-g2 rename.
  ASSERT_EQ(s->Files().size(), 3u);
  s->RemoveFile(RowNamed(*s, "d/f3"));
  ASSERT_EQ(s->Files().size(), 2u);
  EXPECT_TRUE(s->ChangedRepository());
  // A separate session reads the repository from disk, which shows the removal was written and not
  // just dropped from the list.
  THistorySession fresh(dir.Path());
  EXPECT_EQ(fresh.Files(fresh.Version(3), false).size(), 2u);
  EXPECT_TRUE(VerifyRepository(dir.Path()).Healthy());
}

TEST(HistoryState, RewritesThatWouldLoseALaterVersionsContentAreRefused) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  // Version 1's f0 and version 2's f1 hold content that later versions use.
  Pick(*s, 2);
  // Versions 2 and 3 inherit f0 from version 1, so removing its record is refused and all 10 rows
  // stay.
  std::string why = Raised<ERefused>([&] { s->RemoveFile(RowNamed(*s, "d/f0")); });
  EXPECT_NE(why.find("version 2 still uses that content"), std::string::npos) << why;
  EXPECT_EQ(s->Files().size(), 10u);
  Pick(*s, 1);
  // Version 3 inherits f1's content from version 2, so reverting it there is refused as well.
  why = Raised<ERefused>([&] { s->Revert(RowNamed(*s, "d/f1")); });
  EXPECT_NE(why.find("version 3 still uses that content"), std::string::npos) << why;
  // Both refusals leave the repository untouched.
  EXPECT_FALSE(s->ChangedRepository());
  EXPECT_TRUE(VerifyRepository(dir.Path()).Healthy());
}

// Version 1: a.txt; version 2 changes it and adds b.txt.
void TwoVersions(const TempDir& dir) {
  dir.Write("a.txt", "one");
  TWorkspace w;
  w.OpenProject(dir.Path());
  CommitAll(w, "first");
  dir.Write("a.txt", "two");
  dir.Write("b.txt", "bee");
  CommitAll(w, "second");
}

TEST(HistoryState, RevertMakesTheRecordInheritTheVersionBefore) {
  TempDir dir;
  TwoVersions(dir);
  auto s = Opened(dir);
  Pick(*s, 0);
  // After reverting, version 2's a.txt inherits version 1's content, so the fresh session below
  // reads "one".
  EXPECT_EQ(s->Revert(RowNamed(*s, "a.txt")), TRecordEdit::Changed);
  EXPECT_TRUE(s->Files()[static_cast<std::size_t>(RowNamed(*s, "a.txt"))].Inherited);
  // A file's first version has nothing to go back to.
  EXPECT_EQ(s->Revert(RowNamed(*s, "b.txt")), TRecordEdit::Nothing);
  EXPECT_EQ(s->Files().size(), 2u);
  THistorySession fresh(dir.Path());
  const auto files = fresh.Files(fresh.Version(2), true);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(fresh.Content(*files[0]), "one");
  EXPECT_TRUE(VerifyRepository(dir.Path()).Healthy());
}

TEST(HistoryState, EditedCommitKeepsTrimmedTextsAndShowsTheDateToTwoSeconds) {
  TempDir dir;
  TenFiles(dir);
  auto s = Opened(dir);
  // Commit row 1 is version 2, which is why the stored date is read back from Session().Info(2)
  // below.
  TCommentFields f = s->CommentFields(1);
  EXPECT_EQ(f.Comment, "second");
  f.Comment = "  new words\r\nsecond line \n";
  f.UserName = " bob ";
  f.EMail = "bob@example.org\t";
  f.Local = {2024, 3, 5, 10, 0, 1, 0};
  // The expected results show that the comment, user name and e-mail lose their outer spaces, tabs
  // and line ends. The comment keeps its inner CRLF, giving 2 lines.
  s->EditComment(1, f);
  EXPECT_EQ(s->Commits()[1].Comment, "new words\r\nsecond line");
  EXPECT_EQ(s->Commits()[1].Lines, 2);
  // The time was set to 10:00:01, but the list shows 10:00:00 because dates are shown to two
  // seconds.
  EXPECT_EQ(s->Commits()[1].Date, "2024-03-05 10:00:00");

  auto again = Opened(dir);
  const TCommentFields back = again->CommentFields(1);
  EXPECT_EQ(back.UserName, "bob");
  EXPECT_EQ(back.EMail, "bob@example.org");
  // The edit fields read back the rounded time, while the stored date below still holds second 1.
  EXPECT_EQ(back.Local, (DateTime{2024, 3, 5, 10, 0, 0, 0}));
  EXPECT_EQ(again->Session().Info(2).Date, DateTimeToFileTimeUTC({2024, 3, 5, 10, 0, 1, 0}));
}

TEST(HistoryState, MidnightShowsTheDateAlone) {
  EXPECT_EQ(HistoryDate(DateTimeToFileTimeUTC({2024, 3, 5, 0, 0, 0, 0})), "2024-03-05");
  EXPECT_EQ(HistoryDate(DateTimeToFileTimeUTC({2024, 3, 5, 0, 0, 1, 0})), "2024-03-05");
  // Seconds round down to even: 0 and 1 give midnight, and midnight shows the date alone; 3 shows
  // as 00:00:02.
  EXPECT_EQ(HistoryDate(DateTimeToFileTimeUTC({2024, 3, 5, 0, 0, 3, 0})), "2024-03-05 00:00:02");
  // CR, LF and CRLF each end a line, and a final line end adds no empty line.
  EXPECT_EQ(CommentLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(CommentLines("").empty());
}

TEST(HistoryState, OneFilesHistoryFollowsItsRenameAndSelectsIt) {
  TempDir dir;
  TenFiles(dir);
  // The followed name is given with a backslash but shown with a slash. Version 2 is not listed
  // because f2 did not change there.
  auto s = Opened(dir, "d\\g2");
  EXPECT_EQ(s->Caption(), "History of 'd/g2' - [" + dir.Path() + "/]");
  ASSERT_EQ(s->Commits().size(), 2u);  // the rename, and the version that added f2
  EXPECT_EQ(s->Commits()[0].Version, 3);
  EXPECT_EQ(s->Commits()[1].Version, 1);
  Pick(*s, 0);
  // FollowedRow is the row of the followed file in the shown commit, under the name it had in that
  // version: d/g2 in version 3 and d/f2 in version 1.
  ASSERT_GE(s->FollowedRow(), 0);
  EXPECT_EQ(s->Files()[static_cast<std::size_t>(s->FollowedRow())].Name, "d/g2");
  EXPECT_EQ(s->Files()[static_cast<std::size_t>(s->FollowedRow())].Annotation,
            " (Renamed from \"d/f2\")");
  Pick(*s, 1);
  EXPECT_EQ(s->Files()[static_cast<std::size_t>(s->FollowedRow())].Name, "d/f2");
}

// A row's file history is kept under the name the repository knows: a
// rename not yet committed follows its old name.
TEST(HistoryState, ARowsHistoryFollowsTheNameTheRepositoryKnows) {
  TempDir dir;
  TenFiles(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  ASSERT_TRUE(w.RenameFile("d\\f4", "d\\h4"));
  dir.Write("d/f5", "file 5 changed");
  w.Rescan();
  std::map<std::string, std::string> committed;
  // Maps each unstaged row's name on disk to the name the repository knows it by. The uncommitted
  // d\h4 maps back to d\f4, while d\f5 keeps its own name.
  for (TListItemData* row : w.UnstagedRows()) committed[StoredName(*row)] = CommittedName(*row);
  EXPECT_EQ(committed["d\\h4"], "d\\f4");
  EXPECT_EQ(committed["d\\f5"], "d\\f5");
  // f4 never changed after version 1, so its history is that one commit.
  EXPECT_EQ(Opened(dir, committed["d\\h4"])->Commits().size(), 1u);
}

// A staged change of a file whose record the history window removed from
// the newest version is committed as an addition, and the cache agrees
// with the versions all along.
TEST(HistoryState, StagedChangesStayCommittableAfterARewrite) {
  TempDir dir;
  TwoVersions(dir);
  TWorkspace w;
  w.OpenProject(dir.Path());
  dir.Write("a.txt", "three");
  dir.Write("b.txt", "bee two");
  w.Rescan();
  // Both files' new contents are staged before the history window rewrites version 2.
  w.Stage(w.UnstagedRows());

  // The newest version loses both records while their changes are staged.
  auto s = Opened(dir);
  Pick(*s, 0);
  s->RemoveFile(RowNamed(*s, "b.txt"));
  s->RemoveFile(RowNamed(*s, "a.txt"));
  const TVerifyReport report = VerifyRepository(dir.Path());
  EXPECT_TRUE(report.Healthy()) << (report.Problems.empty() ? "" : report.Problems[0]);

  TWorkspace after;
  after.OpenProject(dir.Path());
  // A new workspace commits the staged changes after the rewrite. Version 3 must then hold both
  // staged contents, with a.txt and b.txt added again.
  after.CommitStaged({"after the rewrite", "", "", 0});
  EXPECT_TRUE(VerifyRepository(dir.Path()).Healthy());
  THistorySession fresh(dir.Path());
  ASSERT_EQ(fresh.NewestVersion(), 3);
  std::set<std::string> contents;
  for (TMyFile* f : fresh.Files(fresh.Version(3), false))
    contents.insert(std::string(fresh.Content(*f)));
  EXPECT_EQ(contents, (std::set<std::string>{"three", "bee two"}));
}

TEST(HistoryActions, EnabledExactlyAsTheTableSays) {
  using A = THistoryAction;
  const std::set<A> commit = {A::BrowseFiles, A::CopyComment, A::EditComment};
  const std::set<A> file = {A::ShowChanges, A::ShowInformation, A::SaveContent, A::RevertChanges,
                            A::RemoveFile};
  const struct {
    THistoryContext Context;
    bool Commit, File, Linked;
  } table[] = {
      {{true, true, true}, false, false, false},  // loading: nothing
      {{false, false, false}, false, false, true}, {{false, true, false}, true, false, true},
      {{false, true, true}, true, true, true},     {{false, false, true}, false, true, true},
  };
  for (const auto& row : table) {
    // Each action in the commit set must match the table's Commit column, each in the file set its
    // File column, and every other action its Linked column. The loop covers every action below
    // A::Count.
    const TEnabledHistoryActions on = EnabledHistoryActions(row.Context);
    for (std::size_t i = 0; i < static_cast<std::size_t>(A::Count); ++i) {
      const A a = static_cast<A>(i);
      const bool want = commit.count(a) ? row.Commit : file.count(a) ? row.File : row.Linked;
      EXPECT_EQ(on[a], want) << "action " << i;
    }
  }
}

}  // namespace
}  // namespace pelto
