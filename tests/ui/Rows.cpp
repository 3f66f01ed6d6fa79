/*
 * Builds list rows by hand for the UI tests. TextRow fills both sides from strings and runs the
 * line comparison for every status but new. NameRow sets only a name and a status. NumberedLines
 * makes numbered text with chosen lines marked as changed.
 */
#include "Rows.h"

#include <set>

#include "store/Content.h"

namespace pelto::ui::test {

std::unique_ptr<TListItemData> TextRow(const std::string& name, std::uint8_t status,
                                       const std::string& before, const std::string& after) {
  auto row = std::make_unique<TListItemData>();
  row->SetName(name);
  row->Status = status;
  row->IsText = true;
  row->Before.SetFromContent(TContent(before));
  row->After.SetFromContent(TContent(after));
  // A new file's text is its older side, with nothing to compare it with.
  if (status != lsNew) row->CompareText();
  return row;
}

std::unique_ptr<TListItemData> NameRow(const std::string& name, std::uint8_t status) {
  auto row = std::make_unique<TListItemData>();
  row->SetName(name);
  row->Status = status;
  return row;
}

std::string NumberedLines(int n, std::initializer_list<int> changed) {
  const std::set<int> marks(changed);
  std::string text;
  for (int k = 1; k <= n; ++k)
    text += (marks.count(k) ? "changed " : "line ") + std::to_string(k) + "\n";
  return text;
}

}  // namespace pelto::ui::test
