#pragma once
// Change rows made by hand, as the loader would make them, for the lists'
// and the inline view's tests.

#include <memory>
#include <string>

#include "engine/uListBoxData.h"
#include "store/OwningList.h"

namespace pelto::ui::test {

// A text row `name` with both sides and their line comparison (none for
// a new file, whose text is `before`).
std::unique_ptr<TListItemData> TextRow(const std::string& name, std::uint8_t status,
                                       const std::string& before, const std::string& after);
// A row with no contents (a missing or deleted file, or only to be drawn).
std::unique_ptr<TListItemData> NameRow(const std::string& name, std::uint8_t status);
// "line 1\n" ... "line n\n"; line k of `changed` (1-based) reads "changed k".
std::string NumberedLines(int n, std::initializer_list<int> changed = {});

}  // namespace pelto::ui::test
