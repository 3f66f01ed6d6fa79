#include "engine/uMyRename.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {
constexpr std::string_view kSeparator = "\"->\"";
}

TMyRenameItem& TMyRenameData::Add(std::string_view oldName, std::string_view newName) {
  auto item = std::make_unique<TMyRenameItem>();
  item->Owner = this;
  item->OldName = std::string(oldName);
  item->NewName = std::string(newName);
  return OwningList::Add(std::move(item));
}

TMyRenameItem* TMyRenameData::FindByNew(std::string_view name) const {
  for (TMyRenameItem& item : *this)
    if (SameText(item.NewName, name)) return &item;
  return nullptr;
}

TMyRenameItem* TMyRenameData::FindByOld(std::string_view name) const {
  for (TMyRenameItem& item : *this)
    if (SameText(item.OldName, name)) return &item;
  return nullptr;
}

void TMyRenameData::Remove(const TMyRenameItem* item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TMyRenameData::LoadFromText(std::string_view text) {
  for (std::string_view raw : SplitLines(text)) {
    const std::string_view line = TrimControls(raw);
    const auto sep = line.find(kSeparator);
    if (sep == std::string_view::npos) continue;
    // The first and last characters are the quotes; they are dropped
    // without being checked.
    const std::string_view oldName = line.substr(1, sep >= 1 ? sep - 1 : 0);
    const size_t newStart = sep + kSeparator.size();
    const std::string_view newName = newStart < line.size()
                                         ? line.substr(newStart, line.size() - 1 - newStart)
                                         : std::string_view{};
    platform::CheckRelativeName(oldName);
    platform::CheckRelativeName(newName);
    Add(oldName, newName);
  }
}

void TMyRenameData::LoadFromFile(const std::string& path) {
  LoadFromText(platform::ReadFile(path));
}

std::string TMyRenameData::SaveToText() const {
  std::string text;
  for (const TMyRenameItem& item : *this)
    text += "\"" + item.OldName + std::string(kSeparator) + item.NewName + "\"\r\n";
  return text;
}

void TMyRenameData::SaveToFile(const std::string& path) const {
  platform::WriteFileAtomic(path, SaveToText());
}

}  // namespace pelto
