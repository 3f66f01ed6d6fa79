#pragma once
// Sorting many rows by name. The names are copied side by side, each with
// its first eight bytes as one number, so that a comparison rarely looks
// further and never follows a row scattered in memory: a list of 80,000
// rows (a moved folder's renames) sorts in a few milliseconds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// Sorts `items` by the names `nameOf(item)` gives, bytes as unsigned values
// and case significant (the order of CompareOrdinal); items with equal
// names keep their order. A list in order already is only looked at.
template <class T, class NameOf>
void StableSortByName(std::vector<T>& items, NameOf&& nameOf) {
  if (items.size() < 2) return;
  struct Key {
    std::uint64_t Head;  // the first eight bytes, big-endian, zero-padded
    std::size_t At;
    std::size_t Length;
    std::size_t Index;
  };
  std::string names;
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view name = nameOf(items[i]);
    std::uint64_t head = 0;
    for (std::size_t k = 0; k < 8; ++k)
      head = (head << 8) | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    keys.push_back({head, names.size(), name.size(), i});
    names.append(name);
  }
  // A head that differs decides as the whole names would: a name that ends
  // within it is padded with zeros, below every byte that could follow.
  const auto less = [&names](const Key& a, const Key& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    const int c = std::string_view(names)
                      .substr(a.At, a.Length)
                      .compare(std::string_view(names).substr(b.At, b.Length));
    return c != 0 ? c < 0 : a.Index < b.Index;
  };
  if (std::is_sorted(keys.begin(), keys.end(), less)) return;
  std::sort(keys.begin(), keys.end(), less);
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const Key& k : keys) sorted.push_back(std::move(items[k.Index]));
  items.swap(sorted);
}

}  // namespace pelto
