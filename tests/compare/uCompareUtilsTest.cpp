/*
 * Tests the comparer registry and the outside programs it starts. TComparers holds one shared
 * instance per comparer type, in type order. GetComparer maps a TOptions to that instance, clears
 * the file names, titles and read-only flags left from the last use, and copies in the program and
 * parameters. So the calls have a fixed order: GetComparer first, then names and titles, then
 * GetParams, CommandLine, Compare or Launch. Compare starts the program without waiting and
 * answers false on failure, where Launch throws instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "compare/uCompareUtils.h"
#include "platform/Access.h"
#include "settings/uOptions.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Sets only the comparer fields. The type is narrowed to one byte, so the 255 used below is stored
// unchanged and must still map to no comparer.
TOptions OptionsOfType(int type, const std::string& exe = "cmp-tool",
                       const std::string& params = "") {
  TOptions o;
  o.ComparerType = static_cast<std::uint8_t>(type);
  o.ComparerFileName = exe;
  o.ComparerParams = params;
  return o;
}

// Items(type) and GetComparer agree for types 0 to 4. A null options pointer or a type past the
// last gives nullptr rather than an error, and Comparers() returns the same registry on every
// call.
TEST(Comparers, OneInstanceOfEachKindInTypeOrder) {
  TComparers comparers;
  ASSERT_EQ(comparers.Count(), 5);
  const char* names[] = {"Internal", "User", "Araxis Merge", "Beyond Compare 3",
                         "Beyond Compare 4"};
  for (int type = 0; type < 5; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(comparers[type].GetName(), names[type]);
    const TOptions o = OptionsOfType(type);
    EXPECT_EQ(comparers.GetComparer(&o), comparers.Items(type));
  }
  EXPECT_EQ(comparers.GetComparer(nullptr), nullptr);
  for (int type : {5, 6, 255}) {
    const TOptions o = OptionsOfType(type);
    EXPECT_EQ(comparers.GetComparer(&o), nullptr) << type;
  }
  EXPECT_EQ(&Comparers(), &Comparers());
}

// A second call with the same type returns the very same object and wipes what was set for the
// last comparison. Names set before calling GetComparer are therefore lost.
TEST(Comparers, GetComparerResetsTheSharedInstance) {
  TOptions o = OptionsOfType(ctBeyondCompare3, "/opt/bc/bcompare", "-fv");
  TExternalComparer* c = GetComparer(&o);
  ASSERT_NE(c, nullptr);
  c->LeftTitle = "lt";
  c->LeftFileName = "l";
  c->RightFileName = "r";
  c->RightTitle = "rt";
  c->LeftReadOnly = c->RightReadOnly = true;
  o.ComparerFileName = "/usr/bin/bcompare";
  o.ComparerParams = "";
  ASSERT_EQ(GetComparer(&o), c);
  EXPECT_EQ(c->LeftTitle, "");
  EXPECT_EQ(c->LeftFileName, "");
  EXPECT_EQ(c->RightFileName, "");
  EXPECT_EQ(c->RightTitle, "");
  EXPECT_FALSE(c->LeftReadOnly);
  EXPECT_FALSE(c->RightReadOnly);
  EXPECT_EQ(c->ExeFileName, "/usr/bin/bcompare");
  EXPECT_EQ(c->Params, "");
}

TEST(Comparers, ParameterStrings) {
  // Only the two kinds with -title switches write titles and read-only switches. Each switch keeps
  // its slot, so an unset one leaves a doubled blank, as after -title2 in the false/true row. The
  // other kinds ignore both flags and put their parameters after two blanks.
  const struct {
    int type;
    bool leftReadOnly, rightReadOnly;
    const char* params;
    const char* expected;
  } cases[] = {
      {ctUserDefined, false, false, "-x", R"~("/t/L v1" "/t/R v2"  -x)~"},
      {ctUserDefined, true, true, "", R"~("/t/L v1" "/t/R v2"  )~"},
      {ctAraxisMerge, false, false, "", R"~("/t/L v1" "/t/R v2"  )~"},
      {ctAraxisMerge, true, false, "-nowait -2", R"~("/t/L v1" "/t/R v2"  -nowait -2)~"},
      {ctBeyondCompare3, true, true, "",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)" -leftreadonly -rightreadonly )~"},
      {ctBeyondCompare3, false, true, "",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)"  -rightreadonly )~"},
      {ctBeyondCompare3, true, false, "",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)" -leftreadonly )~"},
      {ctBeyondCompare3, false, false, "-fv=\"Hex Compare\"",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)"  -fv="Hex Compare")~"},
      {ctBeyondCompare4, true, true, "-solo",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)" -leftreadonly -rightreadonly -solo)~"},
      {ctBeyondCompare4, false, false, "",
       R"~("/t/L v1" -title1="a.txt (BEFORE)" "/t/R v2" -title2="a.txt (AFTER)"  )~"},
  };
  TComparers comparers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const TOptions o = OptionsOfType(c.type, "tool", c.params);
    auto* comparer = dynamic_cast<TOutsideComparer*>(comparers.GetComparer(&o));
    ASSERT_NE(comparer, nullptr);
    comparer->LeftFileName = "/t/L v1";
    comparer->LeftTitle = "a.txt (BEFORE)";
    comparer->RightFileName = "/t/R v2";
    comparer->RightTitle = "a.txt (AFTER)";
    comparer->LeftReadOnly = c.leftReadOnly;
    comparer->RightReadOnly = c.rightReadOnly;
    EXPECT_EQ(comparer->GetParams(), c.expected);
  }
}

// Inside the double quotes of GetParams, a quote or a final backslash is escaped, so the crafted
// left name stays one argument. CommandLine gives the words unquoted: the blank in the program
// path does not split it, the empty right name stays an empty word, the doubled blank adds no
// word, and the single quotes of the parameters are dropped.
TEST(Comparers, CommandLineKeepsEveryNameWhole) {
  TComparers comparers;
  const TOptions o =
      OptionsOfType(ctBeyondCompare4, "/opt/my tools/bcompare", "-fv='Text Compare'");
  auto* c = dynamic_cast<TOutsideComparer*>(comparers.GetComparer(&o));
  ASSERT_NE(c, nullptr);
  // A name holding quotes or backslashes is escaped and cannot add switches.
  c->LeftFileName = R"(/tmp/x" -savetarget="/home/ann/.profile)";
  // The backslash before a blank stays single, but the trailing one is doubled so it cannot escape
  // the closing quote; $HOME is left as typed.
  c->LeftTitle = R"(dir\ "q" $HOME end\)";
  c->RightFileName = "";
  c->RightTitle = "(none)";
  c->RightReadOnly = true;
  EXPECT_EQ(c->GetParams(),
            R"~("/tmp/x\" -savetarget=\"/home/ann/.profile" -title1="dir\ \"q\" $HOME end\\" "")~"
            R"~( -title2="(none)"  -rightreadonly -fv='Text Compare')~");
  EXPECT_EQ(c->CommandLine(), (std::vector<std::string>{
                                  "/opt/my tools/bcompare",
                                  c->LeftFileName,
                                  "-title1=" + c->LeftTitle,
                                  "",
                                  "-title2=(none)",
                                  "-rightreadonly",
                                  "-fv=Text Compare",
                              }));
}

// Blanks, tabs and newlines separate words, and single quotes keep everything as typed. Inside
// double quotes a backslash escapes only a quote, a backslash, $ or a backquote, so \n stays two
// characters. Adjacent quoted parts join into one word, empty quotes give an empty word, nothing
// is expanded, a backslash before a newline joins the lines, and a lone final backslash is kept.
TEST(Comparers, SplitsWordsAsAShellDoes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"a  b\tc\nd", {"a", "b", "c", "d"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"('a "b" \c')", {R"(a "b" \c)"}},
      {R"(a\ b \"c\" \\)", {"a b", "\"c\"", "\\"}},
      {R"("x\"y\\z\$w\`v\n")", {R"(x"y\z$w`v\n)"}},
      {R"(x"y"z'w')", {"xyzw"}},
      {R"("" '')", {"", ""}},
      {"$HOME ~ *.txt", {"$HOME", "~", "*.txt"}},
      {"a\\\nb \"c\\\nd\"", {"ab", "cd"}},
      {"end\\", {"end\\"}},
  };
  for (const auto& [text, words] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SplitCommandWords(text), words);
  }
  // In the last one the backslash escapes the closing quote, so the quote is never closed.
  for (const char* bad : {"\"open", "it's", "a \"b\\\""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SplitCommandWords(bad), EComparerError);
  }
}

TEST(Comparers, TheInternalComparerStartsNothing) {
  TInternalComparer c;
  EXPECT_TRUE(c.Internal());
  EXPECT_FALSE(c.Compare());
  EXPECT_THROW(c.Launch(), EComparerError);
  EXPECT_FALSE(TUserExternalComparer().Internal());
}

TEST(Comparers, StartsTheOutsideProgramDetached) {
  test::TempDir dir;
  const std::string tool = dir / "my tool";
  // The script writes each argument on its own line to a temporary file and only then renames it,
  // so once args exists it is complete.
  dir.Write("my tool", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           (dir / "args.tmp") + "'\nmv '" + (dir / "args.tmp") + "' '" +
                           (dir / "args") + "'\n");
  platform::SetExecutable(tool);
  TComparers comparers;
  const TOptions o = OptionsOfType(ctUserDefined, tool, "--mode 'two words'");
  TExternalComparer* c = comparers.GetComparer(&o);
  c->LeftFileName = dir / "left file";
  c->RightFileName = dir / "right \"file\"";
  EXPECT_TRUE(c->Compare());
  std::string args;
  // Compare returns without waiting for the program, so the test polls up to 500 times at 20 ms,
  // ten seconds in all.
  for (int i = 0; i < 500 && !dir.Exists("args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(dir.Exists("args"));
  // The two file names come first, then the parameters split as a shell would, so 'two words'
  // arrives as one argument.
  EXPECT_EQ(dir.Read("args"), c->LeftFileName + "\n" + c->RightFileName + "\n--mode\ntwo words\n");
}

// For a missing program, one not on the search path, one not executable, or an empty or blank
// name, Compare returns false and Launch throws with the reason.
TEST(Comparers, AProgramThatCannotStartIsReportedOnlyByLaunch) {
  test::TempDir dir;
  dir.Write("not-executable", "#!/bin/sh\n");
  const struct {
    std::string exe;
    const char* message;
  } cases[] = {
      {dir / "missing", "Cannot run"},
      {"pelto-no-such-program", "Cannot run"},
      {dir / "not-executable", "Cannot run"},
      {"", "No program is set for the comparer \"User\""},
      {"  ", "No program is set for the comparer \"User\""},
  };
  TComparers comparers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    const TOptions o = OptionsOfType(ctUserDefined, c.exe);
    TExternalComparer* comparer = comparers.GetComparer(&o);
    EXPECT_FALSE(comparer->Compare());
    try {
      comparer->Launch();
      ADD_FAILURE() << "no error";
    } catch (const EPeltoError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Unbalanced quotes in the parameters are reported too.
  const TOptions o = OptionsOfType(ctUserDefined, "true", "'oops");
  TExternalComparer* comparer = comparers.GetComparer(&o);
  EXPECT_FALSE(comparer->Compare());
  EXPECT_THROW(comparer->Launch(), EComparerError);
}

}  // namespace
}  // namespace pelto
