/*
 * Keeps the ignore entries in a set ordered by upper-cased ordinal comparison, so names differing
 * only in case count as one entry; Add stores upper-cased names, while Assign keeps lines as
 * written.
 */
#include "engine/uPeltoIgnore.h"

#include "store/Names.h"

namespace pelto {

// Both sides are upper-cased, so 'a.txt' and 'A.TXT' compare equal for insert, count and erase
// alike.
bool TPelto_IgonreList::NoCase::operator()(const std::string& a, const std::string& b) const {
  return CompareOrdinal(UpperCase(a), UpperCase(b)) < 0;
}

void TPelto_IgonreList::Add(std::string_view name) {
  entries_.insert(UpperCase(name));
}

bool TPelto_IgonreList::Contains(std::string_view name) const {
  // An empty list answers false without upper-casing the name.
  return !entries_.empty() && entries_.count(UpperCase(name)) > 0;
}

bool TPelto_IgonreList::Remove(std::string_view name) {
  return entries_.erase(std::string(name)) > 0;
}

void TPelto_IgonreList::Assign(const std::vector<std::string>& lines) {
  entries_.clear();
  for (const std::string& line : lines) entries_.insert(line);
}

std::vector<std::string> TPelto_IgonreList::Entries() const {
  return {entries_.begin(), entries_.end()};
}

}  // namespace pelto
