#pragma once
// Which words of a changed line changed: the side-by-side text view marks
// whole words, which a reader takes in at a glance, where a character diff
// scatters marks through them.
//
// A line is cut into tokens: a run of letters, digits, '_' and bytes of
// UTF-8 sequences is a word; a run of blanks is one token; every other
// character is a token of its own. The two token sequences are compared
// with the line comparer, and each side comes back as runs of tokens that
// are equal or changed.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelto {

struct TWordRun {
  std::size_t Start = 0;  // byte offset in the line
  std::size_t Length = 0;
  bool Changed = false;
};

struct TWordDiff {
  std::vector<TWordRun> Left;   // covers the left line, in order
  std::vector<TWordRun> Right;  // covers the right line, in order
};

TWordDiff CompareWords(std::string_view left, std::string_view right);

}  // namespace pelto
