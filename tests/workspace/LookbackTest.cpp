// Looking back as the history window will: one file's versions with the
// name it had in each, the version behind each line, and what differs
// between a version and the staged snapshot or the working copy.

#include <gtest/gtest.h>

#include "support/WorkingCopy.h"
#include "workspace/HistorySession.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

// A file's story: a.txt added (1), changed (2), renamed to docs/b.txt (3),
// untouched while x.txt changes (4), renamed and changed to c.txt (5),
// changed (6).
class Lookback : public ::testing::Test {
 protected:
  void SetUp() override {
    wc.Write("a.txt", "one\ntwo\nthree\n");
    wc.Write("x.txt", "x\n");
    wc.CommitAll("add");
    wc.Write("a.txt", "one\nTWO\nthree\n");
    wc.CommitAll("change");
    wc.Ok({"mv", "a.txt", "docs/b.txt"});
    wc.CommitAll("rename");
    wc.Write("x.txt", "y\n");
    wc.CommitAll("other");
    wc.Ok({"mv", "docs/b.txt", "c.txt"});
    wc.Write("c.txt", "one\nTWO\nthree\nfour\n");
    wc.CommitAll("rename and change");
    wc.Write("c.txt", "zero\none\nTWO\nthree\nfour\n");
    wc.CommitAll("change again");
  }
  test::WorkingCopy wc;
};

std::string Steps(const std::vector<TFileLogEntry>& log) {
  std::string out;
  for (const TFileLogEntry& e : log)
    for (const TFileStep& s : e.Files) {
      const char* kind[] = {"added", "modified", "deleted", "renamed"};
      out += std::to_string(e.Version) + " " + kind[static_cast<int>(s.Event)] + " " + s.Name;
      if (s.Event == TFileEvent::Renamed) out += " from " + s.OldName;
      out += "\n";
    }
  return out;
}

TEST_F(Lookback, AFilesVersionsWithTheNameItHadInEach) {
  THistorySession history(wc.Path());
  EXPECT_EQ(Steps(history.FileLog({"C.TXT"})),
            "6 modified c.txt\n"
            "5 renamed c.txt from docs\\b.txt\n"
            "3 renamed docs\\b.txt from a.txt\n"
            "2 modified a.txt\n"
            "1 added a.txt\n");
  EXPECT_EQ(Steps(history.FileLog({"c.txt"}, false)),
            "6 modified c.txt\n"
            "5 renamed c.txt from docs\\b.txt\n");
  // A name the file left: the version that renamed it away, and before.
  EXPECT_EQ(Steps(history.FileLog({"docs"})),
            "5 renamed c.txt from docs\\b.txt\n"
            "3 renamed docs\\b.txt from a.txt\n"
            "2 modified a.txt\n"
            "1 added a.txt\n");
  EXPECT_EQ(Steps(history.FileLog({"nothing.txt"})), "");
}

TEST_F(Lookback, EachLineWithTheVersionThatLastChangedIt) {
  THistorySession history(wc.Path());
  const TAnnotation a = history.Annotate("c.txt", 6);
  struct Want {
    std::int32_t version;
    const char* name;
    std::int32_t oldLine;
    const char* text;
  };
  const Want want[] = {{6, "c.txt", 1, "zero"},
                       {1, "a.txt", 1, "one"},
                       {2, "a.txt", 2, "TWO"},
                       {1, "a.txt", 3, "three"},
                       {5, "c.txt", 4, "four"}};
  ASSERT_EQ(a.Lines.size(), std::size(want));
  for (std::size_t i = 0; i < a.Lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.Lines[i].Version, want[i].version);
    EXPECT_EQ(a.Lines[i].Name, want[i].name);
    EXPECT_EQ(a.Lines[i].OldLine, want[i].oldLine);
    EXPECT_EQ(a.Lines[i].Text, want[i].text);
  }
  // An older version, by the name it had then.
  const TAnnotation old = history.Annotate("docs\\B.TXT", 4);
  ASSERT_EQ(old.Lines.size(), 3u);
  EXPECT_EQ(old.Name, "docs\\b.txt");
  EXPECT_EQ(old.Lines[1].Version, 2);
}

std::string Names(const std::vector<TFileChange>& changes) {
  std::string out;
  for (const TFileChange& c : changes)
    out += (c.Renamed() ? c.OldName + " -> "
                        : std::string(!c.Old   ? "+"
                                      : !c.New ? "-"
                                               : "")) +
           c.NewName + "\n";
  return out;
}

TEST_F(Lookback, AVersionAgainstTheStagedSnapshotAndTheWorkingCopy) {
  // Renamed once more and staged; x.txt changed and not staged; a new file.
  wc.Ok({"mv", "c.txt", "d.txt"});
  wc.Ok({"add", "-A"});
  wc.Write("x.txt", "z\n");
  wc.Write("new.txt", "n\n");
  TWorkspace workspace;
  workspace.OpenProject(wc.Path());
  EXPECT_EQ(Names(workspace.CompareWithVersion(2, true)), "a.txt -> d.txt\nx.txt\n");
  EXPECT_EQ(Names(workspace.CompareWithVersion(2, false)), "a.txt -> d.txt\n+new.txt\nx.txt\n");
  EXPECT_EQ(Names(workspace.CompareWithVersion(6, true)), "c.txt -> d.txt\n");
  EXPECT_EQ(Names(workspace.CompareWithVersion(4, false)),
            "docs\\b.txt -> d.txt\n+new.txt\nx.txt\n");
  const auto changes = workspace.CompareWithVersion(2, false);
  EXPECT_EQ(changes[0].Old->Bytes(), "one\nTWO\nthree\n");
  EXPECT_EQ(changes[0].New->Bytes(), "zero\none\nTWO\nthree\nfour\n");
  // Between versions, either way round.
  THistorySession history(wc.Path());
  EXPECT_EQ(Names(history.Compare(1, 6)), "a.txt -> c.txt\nx.txt\n");
  EXPECT_EQ(Names(history.Compare(6, 1)), "c.txt -> a.txt\nx.txt\n");
  EXPECT_EQ(Names(history.Changes(5)), "docs\\b.txt -> c.txt\n");
  EXPECT_EQ(Names(history.Changes(1)), "+a.txt\n+x.txt\n");
}

}  // namespace
}  // namespace pelto
