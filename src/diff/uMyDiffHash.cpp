// The line comparer's first stage: the hash of every line, the chains of
// equal hashes, and the further levels of chains keyed by runs of lines.
// Also the whitespace forms the comparer's options hash and compare.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "diff/uMyDiff.h"
#include "diff/uMyDiffStages.h"

namespace pelto {

// ---------------------------------------------------------------------------
// Line hashing and the whitespace forms

std::uint32_t HashLine(std::string_view Line) {
  // h = h * 19 + c, four bytes per step: h * 19^4 + (c0 * 19^3 + c1 * 19^2 +
  // c2 * 19 + c3) is the same value modulo 2^32, with a shorter dependency
  // chain.
  constexpr std::uint32_t k1 = 19, k2 = 19 * 19, k3 = 19 * 19 * 19, k4 = 19 * 19 * 19 * 19;
  const auto* p = reinterpret_cast<const unsigned char*>(Line.data());
  const std::size_t n = Line.size();
  std::uint32_t h = static_cast<std::uint32_t>(n);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) h = h * k4 + (p[i] * k3 + p[i + 1] * k2 + p[i + 2] * k1 + p[i + 3]);
  for (; i < n; ++i) h = h * k1 + p[i];
  return h;
}

namespace {

bool IsSpace(char c) {
  return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

}  // namespace

std::string StripSpaces(std::string_view Line) {
  std::string out;
  out.reserve(Line.size());
  for (char c : Line)
    if (!IsSpace(c)) out += c;
  return out;
}

std::string CollapseSpaces(std::string_view Line) {
  std::string out;
  out.reserve(Line.size());
  bool pending = false;
  for (char c : Line) {
    if (IsSpace(c)) {
      if (!out.empty()) pending = true;
    } else {
      if (pending) out += ' ';
      pending = false;
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Hash chains

namespace mydiff {

TChains::TChains(const std::uint32_t* keys, std::int32_t count)
    : Keys(keys), KeyCount(count), Mod(static_cast<std::uint32_t>(std::max(count, 1))) {
  const auto n = static_cast<std::size_t>(count);
  // Count the positions of each bucket, turn the counts into bucket ends,
  // and fill every bucket from its end with the positions in ascending
  // order.
  ChainStart.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++ChainStart[Mod(keys[i])];
  std::int32_t sum = 0;
  for (auto& s : ChainStart) s = sum += s;
  Chain.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    Chain[static_cast<std::size_t>(--ChainStart[Mod(keys[i])])] = static_cast<std::int32_t>(i);
}

std::int32_t TChains::LongestChain() const {
  std::int32_t longest = 0;
  for (std::size_t b = 0; b + 1 < ChainStart.size(); ++b)
    longest = std::max(longest, ChainStart[b + 1] - ChainStart[b]);
  return longest;
}

namespace {

std::uint32_t Combine4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint64_t h = a;
  h = (h ^ b) * 0x9E3779B97F4A7C15ull;
  h = (h ^ c) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ d) * 0x165667B19E3779F9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

TFileInfo::TFileInfo(TTextLines lines, const TLineHashFunc* hash)
    : Lines(lines), Count(static_cast<std::int32_t>(lines.size())) {
  Hashes.resize(lines.size());
  // Two loops, so that the default hash inlines.
  if (hash) {
    for (std::size_t i = 0; i < lines.size(); ++i) Hashes[i] = (*hash)(lines[i]);
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i) Hashes[i] = HashLine(lines[i]);
  }
  Levels.emplace_back(Hashes.data(), Count);
}

void TFileInfo::AddLevel(int level) {
  const std::int32_t count = std::max(Count - LevelRun(level) + 1, 0);
  const std::uint32_t* prev = Keys(level - 1);
  const std::int32_t step = LevelRun(level - 1);
  std::vector<std::uint32_t> keys(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    keys[static_cast<std::size_t>(i)] =
        Combine4(prev[i], prev[i + step], prev[i + 2 * step], prev[i + 3 * step]);
  RunKeys.push_back(std::move(keys));
  Levels.emplace_back(RunKeys.back().data(), count);
}

void AddLevels(TFileInfo& a, TFileInfo& b) {
  for (int level = 1; level < kMaxLevels; ++level) {
    const int below = level - 1;
    if (std::max(a.Levels[below].LongestChain(), b.Levels[below].LongestChain()) <= kLongChain)
      return;
    a.AddLevel(level);
    b.AddLevel(level);
  }
}

}  // namespace mydiff

}  // namespace pelto
