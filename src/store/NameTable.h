#pragma once
// Positions of a list looked up by a hash of their names: one array with
// open addressing, so that tens of thousands of names are indexed without a
// node allocated for each, and a lookup touches a slot or two.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelto {

class TNameTable {
 public:
  // Room for `count` positions; forgets what it held.
  void Reset(std::size_t count) {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, count * 2)), Slot{});
    mask_ = slots_.size() - 1;
  }
  // Positions are added in the order of the list: of several with one
  // name, Find gives the first.
  void Add(std::uint64_t hash, std::uint32_t position) {
    std::size_t s = Home(hash);
    while (slots_[s].Taken) s = (s + 1) & mask_;
    slots_[s] = Slot{hash, position, true};
  }
  // The first position added with `hash` for which same(position) holds;
  // -1 when there is none.
  template <class Same>
  std::int64_t Find(std::uint64_t hash, const Same& same) const {
    if (slots_.empty()) return -1;
    // Probing from the home slot meets the positions of one name in the
    // order they were added.
    for (std::size_t s = Home(hash); slots_[s].Taken; s = (s + 1) & mask_)
      if (slots_[s].Hash == hash && same(slots_[s].Position)) return slots_[s].Position;
    return -1;
  }

 private:
  struct Slot {
    std::uint64_t Hash = 0;
    std::uint32_t Position = 0;
    bool Taken = false;
  };
  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash ^ (hash >> 29)) & mask_;
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace pelto
