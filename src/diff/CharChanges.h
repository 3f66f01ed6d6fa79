#pragma once
// Which characters of a changed line differ from the line it replaced: the
// inline view marks them, so that a change deep inside a long line shows
// where it is. The character difference engine (uDiff2.h) compares the two
// lines; its items become runs of changed bytes on each side.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelto {

struct TByteRun {
  std::size_t Start = 0;  // byte offset in the line
  std::size_t Length = 0;

  bool operator==(const TByteRun&) const = default;
};

struct TCharChanges {
  std::vector<TByteRun> Before;  // the changed bytes of the older line, in order
  std::vector<TByteRun> After;   // those of the newer line
};

// The part of two lines between their common start and end larger than
// this (both sides together) is marked changed whole instead of compared
// character by character: the comparison takes time in the length times
// the number of differences, some 30 ms for two unrelated lines of 2,000
// characters, and a pair is compared while the view draws.
inline constexpr std::size_t kMaxCharCompared = 4096;

// The runs of bytes in which `before` and `after` differ. Runs are
// separated by at least one unchanged byte. When less than half of the
// part between the lines' common start and end is unchanged, that part is
// one run on each side. With `utf8`, a run never
// begins or ends inside a UTF-8 sequence: a sequence of which any byte
// changed is marked whole.
TCharChanges CompareChars(std::string_view before, std::string_view after, bool utf8 = true);

}  // namespace pelto
