#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/NameTable.h"
#include "store/Names.h"

namespace pelto {
namespace {

// Of several positions with one name the first added is found; names of one
// hash are told apart by the caller's test; a table wrapping past its end
// still finds them.
TEST(NameTable, FindsTheFirstPositionOfEachName) {
  const std::vector<std::string> names = {"a", "B", "c", "A", "b", "d"};
  for (const bool oneHash : {false, true}) {
    TNameTable table;
    table.Reset(names.size());
    // Every hash the same, and one that lands on the last slot: all of
    // them probe past each other and past the table's end.
    auto hashOf = [&](const std::string& n) { return oneHash ? 15 : NameHash(n); };
    for (std::uint32_t i = 0; i < names.size(); ++i) table.Add(hashOf(names[i]), i);
    auto find = [&](const std::string& name) {
      return table.Find(hashOf(name), [&](std::uint32_t i) { return SameText(names[i], name); });
    };
    EXPECT_EQ(find("A"), 0);
    EXPECT_EQ(find("b"), 1);
    EXPECT_EQ(find("C"), 2);
    EXPECT_EQ(find("d"), 5);
    EXPECT_EQ(find("e"), -1);
  }
  EXPECT_EQ(TNameTable().Find(1, [](std::uint32_t) { return true; }), -1);
}

}  // namespace
}  // namespace pelto
