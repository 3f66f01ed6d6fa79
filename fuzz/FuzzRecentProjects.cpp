// RecentProjects.list from any bytes: every line is kept, normalised; the
// list written reads back to the same entries; the menu and the list
// operations keep their promises on whatever was read.

#include "FuzzSupport.h"
#include "settings/uRecentProjects.h"
#include "store/Names.h"

namespace pelto::fuzz {

namespace {

std::string ToText(const TRecentProjects& list) {
  std::string text;
  for (const std::string& item : list.Items) text += item + "\r\n";
  return text;
}

}  // namespace

void FuzzRecentProjects(std::string_view data) {
  TRecentProjects list;
  list.LoadFromText(data);
  for (const std::string& item : list.Items)
    FUZZ_CHECK(item.find_first_of("\r\n") == std::string::npos, Printable(item));

  TRecentProjects back;
  back.LoadFromText(ToText(list));
  FUZZ_CHECK(back.Items.size() == list.Items.size(), "entries lost in writing");
  for (std::size_t i = 0; i < list.Items.size(); ++i)
    FUZZ_CHECK(back.Items[i] == TRecentProjects::Normalize(list.Items[i]),
               Printable(list.Items[i]));

  for (bool current : {false, true}) {
    const TRecentProjectsMenu menu = list.FillMenu(current);
    FUZZ_CHECK(menu.Enabled == !list.Items.empty(), "menu enabled");
    FUZZ_CHECK(menu.Items.size() == std::max<std::size_t>(1, list.Items.size()), "menu items");
  }

  // The first line again as a folder just opened: it goes to the top once.
  const std::size_t before = list.Items.size();
  const std::string first = list.Items.empty() ? "/home/user/project/" : list.Items.front();
  list.Add(first);
  FUZZ_CHECK(!list.Items.empty() && list.Items.front() == TRecentProjects::Normalize(first),
             Printable(first));
  FUZZ_CHECK(list.Items.size() <= std::max<std::size_t>(before, list.MaxCount),
             "the list grows past its size");
  list.Delete(0);
  list.Delete(-1);
  list.Delete(static_cast<int>(list.Items.size()));
}

}  // namespace pelto::fuzz
