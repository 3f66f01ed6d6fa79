#pragma once
// The stages of the line comparer (diff/uMyDiff.h), shared by its files and
// by nothing else. A comparison hashes both texts and chains equal hashes
// (uMyDiffHash.cpp), searches the longest common blocks
// (uMyDiffBlocks.cpp), and past a budget of work gives way to a shortest
// edit script (uMyDiffFallback.cpp). TCustomTextComparer::Compare
// (uMyDiff.cpp) runs them in turn.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "uMyDiff.h"

namespace pelto::mydiff {

// ---- hashing (uMyDiffHash.cpp) ------------------------------------------------

// a mod d for 32-bit operands without a division (Lemire, Kaser and Kurz,
// "Faster remainder by direct computation").
class TFastMod {
 public:
  explicit TFastMod(std::uint32_t d) : d_(d), m_(~std::uint64_t{0} / d + 1) {}
  std::uint32_t operator()(std::uint32_t a) const {
    const std::uint64_t low = m_ * a;
    __extension__ using u128 = unsigned __int128;
    return static_cast<std::uint32_t>((static_cast<u128>(low) * d_) >> 64);
  }

 private:
  std::uint32_t d_;
  std::uint64_t m_;
};

// Hash chains over keys: the positions with the same key modulo the number
// of keys, in descending order, in Chain[ChainStart[b] .. ChainStart[b+1]).
// A chain is read front to back; the part of it beyond a range is skipped by
// bisection.
struct TChains {
  const std::uint32_t* Keys = nullptr;
  std::int32_t KeyCount = 0;
  std::vector<std::int32_t> ChainStart;
  std::vector<std::int32_t> Chain;
  TFastMod Mod{1};

  TChains(const std::uint32_t* keys, std::int32_t count);

  std::span<const std::int32_t> ChainOf(std::uint32_t key) const {
    const std::uint32_t b = Mod(key);
    return {Chain.data() + ChainStart[b], Chain.data() + ChainStart[b + 1]};
  }
  std::int32_t LongestChain() const;
};

// Texts with many equal lines (blank lines, braces, generated data) have
// long chains, and a search for a match of some length would visit all of
// their lines. So such texts get further chains keyed by runs of lines: at
// level l, by the hashes of the 4^l lines starting at a position. A line
// whose run of equal hashes is shorter than the best match so far is
// rejected anyway; when the best has reached 4^l lines, the level-l chain
// lists, in the same descending order, every line that can still be
// accepted, and fewer others.
constexpr int kMaxLevels = 4;  // runs of 1, 4, 16 and 64 lines
constexpr std::int32_t kLongChain = 32;

constexpr std::int32_t LevelRun(int level) {
  return std::int32_t{1} << (2 * level);
}

// One text prepared for a comparison: the hash of every line, its hash
// chains, and the run keys of the further levels.
struct TFileInfo {
  TTextLines Lines;
  std::int32_t Count = 0;
  std::vector<std::uint32_t> Hashes;
  std::vector<std::vector<std::uint32_t>> RunKeys;  // RunKeys[l - 1]: level l
  std::vector<TChains> Levels;                      // Levels[0]: by line hash

  // Hashes the lines with `hash`, or with HashLine when there is none.
  TFileInfo(TTextLines lines, const TLineHashFunc* hash);

  const std::uint32_t* Keys(int level) const {
    return level == 0 ? Hashes.data() : RunKeys[static_cast<std::size_t>(level - 1)].data();
  }

  // Adds the run keys and chains of `level`.
  void AddLevel(int level);
};

// Gives both texts the further levels while either has long chains at the
// level below.
void AddLevels(TFileInfo& a, TFileInfo& b);

// ---- the block search (uMyDiffBlocks.cpp) -------------------------------------

// The longest-block search examines candidates over and over on texts made
// of few distinct lines; past a budget of work it raises this and the
// comparison gives up on it.
struct TTooMuchWork {};

// Adds the blocks of A against B to `owner`, comparing lines with `equal`,
// or byte for byte when there is none. Raises TTooMuchWork.
void FindBlocks(TCustomTextComparer& owner, const TFileInfo& a, const TFileInfo& b,
                const TLineEqualFunc* equal);

// ---- the fallback (uMyDiffFallback.cpp) ---------------------------------------

// Adds the blocks of a shortest edit script of A against B to `owner`.
void FallbackBlocks(TCustomTextComparer& owner, const TFileInfo& a, const TFileInfo& b,
                    const TLineEqualFunc* equal);

}  // namespace pelto::mydiff
