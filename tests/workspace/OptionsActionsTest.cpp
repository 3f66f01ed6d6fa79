// What the options window enables for each comparer type, as a table: each
// row a type and the commands on with it (every other command off); and
// the "..." dialog's filter of each type.

#include <gtest/gtest.h>

#include <set>

#include "workspace/OptionsActions.h"

namespace pelto {
namespace {

using A = TOptionsAction;

TEST(OptionsActions, EnabledExactlyAsTheTableSays) {
  const std::set<A> always = {A::AddUpdateFolderCommand, A::RemoveFolderCommand, A::Ok, A::Cancel};
  const struct {
    int Type;
    std::set<A> On;
  } table[] = {
      {ctInternal, {}},
      {ctUserDefined, {A::ComparerFileName, A::ChooseComparerFile, A::CommandLineParameters}},
      {ctAraxisMerge, {A::ComparerFileName, A::ChooseComparerFile}},
      {ctBeyondCompare3, {A::ComparerFileName, A::ChooseComparerFile}},
      {ctBeyondCompare4, {A::ComparerFileName, A::ChooseComparerFile}},
      {ctBeyondCompareLight, {A::ComparerFileName, A::ChooseComparerFile}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(ComparerTypeName(row.Type));
    const TEnabledOptionsActions on = EnabledOptionsActions({row.Type});
    for (std::size_t i = 0; i < static_cast<std::size_t>(A::Count); ++i) {
      const A a = static_cast<A>(i);
      EXPECT_EQ(on[a], row.On.count(a) + always.count(a) > 0) << "action " << i;
    }
  }
}

TEST(OptionsActions, TheFileDialogNamesTheProgramsAsThisSystemCallsThem) {
  EXPECT_EQ(ComparerFileFilter(ctInternal), "");
  EXPECT_EQ(ComparerFileFilter(ctUserDefined), "All files (*)");
  EXPECT_EQ(ComparerFileFilter(ctAraxisMerge), "araxisgitdiff (araxisgitdiff);;All files (*)");
  for (int type : {ctBeyondCompare3, ctBeyondCompare4, ctBeyondCompareLight})
    EXPECT_EQ(ComparerFileFilter(type), "bcompare (bcompare);;All files (*)");
}

}  // namespace
}  // namespace pelto
