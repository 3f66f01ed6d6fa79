#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/NameOrder.h"
#include "store/Names.h"

namespace pelto {
namespace {

// The order a plain stable sort by CompareOrdinal gives, for names that
// share long beginnings, end within the first eight bytes or just after,
// differ in case, hold bytes above 127, or repeat (their items keep their
// order).
TEST(NameOrder, SortsAsAStableSortByOrdinalComparison) {
  const std::vector<std::string> parts = {"dir\\", "dir2\\", "d1\\",         "d10\\",
                                          "f1.c",  "F1.c",   "f10.c",        "\xc3\xa4.txt",
                                          "a",     "",       "longer-name\\"};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < 300; ++i) {
      std::string name;
      for (int k = static_cast<int>(random() % 4); k >= 0; --k)
        name += parts[random() % parts.size()];
      items.emplace_back(name, i);
    }
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      return CompareOrdinal(a.first, b.first) < 0;
    });
    StableSortByName(items, [](const auto& item) -> std::string_view { return item.first; });
    ASSERT_EQ(items, expected) << "round " << round;
    // Sorted already: stays as it is.
    StableSortByName(items, [](const auto& item) -> std::string_view { return item.first; });
    ASSERT_EQ(items, expected);
  }
}

}  // namespace
}  // namespace pelto
