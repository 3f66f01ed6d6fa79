/*
 * Keeps the pending renames of Rename.txt, one line of the form "old"->"new" per pair. Line builds
 * that text and SplitLine reads it back; CanHold accepts a pair only when the two agree, and
 * SaveToText checks each pair this way before writing. Lookups go through two hash tables, one by
 * new name and one by old name, built under indexLock_ on the first Find after Changed has cleared
 * indexValid_. Conflicts and CountNames find names that more than one pair renames from or to.
 */
#include "engine/uMyRename.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

constexpr std::string_view kSeparator = "\"->\"";

std::string Line(std::string_view oldName, std::string_view newName) {
  return "\"" + std::string(oldName) + std::string(kSeparator) + std::string(newName) + "\"";
}

// The two names of a trimmed line; false when it holds no separator.
bool SplitLine(std::string_view line, std::string_view& oldName, std::string_view& newName) {
  const auto sep = line.find(kSeparator);
  if (sep == std::string_view::npos) return false;
  // The first and last characters are the quotes; they are dropped
  // without being checked.
  oldName = line.substr(1, sep >= 1 ? sep - 1 : 0);
  const size_t newStart = sep + kSeparator.size();
  newName = newStart < line.size() ? line.substr(newStart, line.size() - 1 - newStart)
                                   : std::string_view{};
  return true;
}

}  // namespace

bool TMyRenameData::CanHold(std::string_view oldName, std::string_view newName) {
  const std::string line = Line(oldName, newName);
  std::string_view o, n;
  // When a name holds the separator itself, find stops at the first one, so the names read back
  // differ from those given and the pair is refused.
  return line.find_first_of("\r\n") == std::string::npos && SplitLine(line, o, n) && o == oldName &&
         n == newName;
}

void TMyRenameData::CheckCanHold(std::string_view oldName, std::string_view newName) {
  if (!CanHold(oldName, newName))
    throw ERefused(
        Format("The rename of \"%.*s\" to \"%.*s\" cannot be recorded: Rename.txt "
               "cannot hold these names",
               static_cast<int>(oldName.size()), oldName.data(), static_cast<int>(newName.size()),
               newName.data()));
}

TMyRenameItem& TMyRenameData::Add(std::string_view oldName, std::string_view newName) {
  auto item = std::make_unique<TMyRenameItem>();
  item->Owner = this;
  item->OldName = std::string(oldName);
  item->NewName = std::string(newName);
  return OwningList::Add(std::move(item));
}

TMyRenameItem* TMyRenameData::FindByNew(std::string_view name) const {
  return Find(name, true);
}

TMyRenameItem* TMyRenameData::FindByOld(std::string_view name) const {
  return Find(name, false);
}

TMyRenameItem* TMyRenameData::Find(std::string_view name, bool byNew) const {
  // A scan asks about every file it lists; most often there is no rename.
  if (Count() == 0) return nullptr;
  std::lock_guard<std::mutex> g(indexLock_);
  if (!indexValid_) {
    byNew_.Reset(static_cast<std::size_t>(Count()));
    byOld_.Reset(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
      const TMyRenameItem* item = Items(i);
      byNew_.Add(NameHash(item->NewName), static_cast<std::uint32_t>(i));
      byOld_.Add(NameHash(item->OldName), static_cast<std::uint32_t>(i));
    }
    indexValid_ = true;
  }
  // Equal hashes do not mean equal names, so each candidate is checked again with SameText and the
  // tables only narrow the search.
  const std::int64_t at = (byNew ? byNew_ : byOld_).Find(NameHash(name), [&](std::uint32_t i) {
    const TMyRenameItem* item = Items(static_cast<int>(i));
    return SameText(byNew ? item->NewName : item->OldName, name);
  });
  return at < 0 ? nullptr : Items(static_cast<int>(at));
}

void TMyRenameData::Changed() {
  std::lock_guard<std::mutex> g(indexLock_);
  indexValid_ = false;
}

void TMyRenameData::SetNewName(TMyRenameItem& item, std::string_view newName) {
  item.NewName = std::string(newName);
  Changed();
}

void TMyRenameData::Remove(const TMyRenameItem* item) {
  const int i = IndexOf(item);
  // An item not in this list has index -1 and is left alone.
  if (i >= 0) Delete(i);
}

void TMyRenameData::LoadFromText(std::string_view text) {
  int number = 0;
  // Every line is counted, including those without a separator, so Line matches the line number in
  // the file.
  for (std::string_view raw : SplitLines(text)) {
    ++number;
    std::string_view oldName, newName;
    if (!SplitLine(TrimControls(raw), oldName, newName)) continue;
    // A name that fails raises before its pair is added, and the pairs read before it stay in the
    // list.
    platform::CheckRelativeName(oldName);
    platform::CheckRelativeName(newName);
    Add(oldName, newName).Line = number;
  }
}

TMyRenameData::TNameCounts TMyRenameData::CountNames() const {
  TNameCounts counts;
  for (const TMyRenameItem& item : *this) {
    ++counts.Old[UpperCase(item.OldName)];
    ++counts.New[UpperCase(item.NewName)];
  }
  return counts;
}

bool TMyRenameData::Conflicting(const TMyRenameItem& item, const TNameCounts& counts) {
  const auto o = counts.Old.find(UpperCase(item.OldName));
  const auto n = counts.New.find(UpperCase(item.NewName));
  return (o != counts.Old.end() && o->second > 1) || (n != counts.New.end() && n->second > 1);
}

std::vector<std::string> TMyRenameData::Conflicts() const {
  // For each item, the first one before it with the same new name, and
  // with the same old name (-1: none). Found among the items of one hash,
  // sorted by hash and then position: no key is made for each name, as a
  // Rename.txt of tens of thousands of lines is read by every command.
  const auto size = static_cast<std::size_t>(Count());
  std::vector<int> firstNew(size, -1), firstOld(size, -1);
  std::vector<std::pair<std::uint64_t, int>> keys;
  keys.reserve(size);
  for (const bool byNew : {true, false}) {
    auto name = [&](int i) -> const std::string& {
      return byNew ? Items(i)->NewName : Items(i)->OldName;
    };
    std::vector<int>& first = byNew ? firstNew : firstOld;
    keys.clear();
    for (int i = 0; i < Count(); ++i) keys.emplace_back(NameHash(name(i)), i);
    // The sort orders by hash and then by position, so inside each group of equal hashes the
    // earlier items come first.
    std::sort(keys.begin(), keys.end());
    for (std::size_t from = 0, to = 0; from < keys.size(); from = to) {
      while (to < keys.size() && keys[to].first == keys[from].first) ++to;
      // Each item is compared only with the earlier ones of its hash group, and the first match,
      // which has the lowest position, is kept. Example: with items 0, 3 and 5 under one new name,
      // firstNew[3] and firstNew[5] are both 0.
      for (std::size_t k = from + 1; k < to; ++k)
        for (std::size_t j = from; j < k; ++j)
          if (SameText(name(keys[j].second), name(keys[k].second))) {
            first[static_cast<std::size_t>(keys[k].second)] = keys[j].second;
            break;
          }
    }
  }
  std::vector<std::string> found;
  auto where = [](const TMyRenameItem& item) {
    return item.Line > 0 ? Format("line %d", item.Line) : std::string("a pending rename");
  };
  auto pairOf = [](const TMyRenameItem& item) {
    return Format("\"%s\"->\"%s\"", Printable(item.OldName).c_str(),
                  Printable(item.NewName).c_str());
  };
  for (int i = 0; i < Count(); ++i) {
    const TMyRenameItem& item = *Items(i);
    if (const int f = firstNew[static_cast<std::size_t>(i)]; f >= 0)
      found.push_back(Format("%s (%s) renames a second file to '%s' (%s renames '%s' to it)",
                             where(item).c_str(), pairOf(item).c_str(),
                             Printable(item.NewName).c_str(), where(*Items(f)).c_str(),
                             Printable(Items(f)->OldName).c_str()));
    if (const int f = firstOld[static_cast<std::size_t>(i)]; f >= 0)
      found.push_back(Format("%s (%s) renames '%s' a second time (%s renames it to '%s')",
                             where(item).c_str(), pairOf(item).c_str(),
                             Printable(item.OldName).c_str(), where(*Items(f)).c_str(),
                             Printable(Items(f)->NewName).c_str()));
  }
  return found;
}

void TMyRenameData::LoadFromFile(const std::string& path) {
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

std::string TMyRenameData::SaveToText() const {
  std::string text;
  for (const TMyRenameItem& item : *this) {
    // A line that would read back as another pair must not replace the
    // file that still holds the pending renames.
    CheckCanHold(item.OldName, item.NewName);
    text += Line(item.OldName, item.NewName) + "\r\n";
  }
  return text;
}

void TMyRenameData::SaveToFile(const std::string& path) const {
  platform::WriteFileAtomic(path, SaveToText());
}

}  // namespace pelto
