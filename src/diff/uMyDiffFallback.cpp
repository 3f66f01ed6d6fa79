// The line comparer's fallback, for texts on which the block search would
// take too long (a text of a few lines repeated thousands of times): a
// shortest edit script from the character difference engine, run on one
// symbol per distinct line. It marks the same lines changed or not as the
// block search would; only how a change is drawn may differ.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diff/uDiff2.h"
#include "diff/uMyDiffStages.h"

namespace pelto::mydiff {

namespace {

// The blocks of a shortest edit script of A against B. Their common start
// and end are matched first; the rest, when it has few distinct lines (the
// texts that are slow to search), is compared line for line as symbols by
// the character difference engine, and otherwise kept as one block.
template <class Equal>
void EditScriptBlocks(TCustomTextComparer& owner, const TFileInfo& A, const TFileInfo& B,
                      const Equal& equal) {
  std::int32_t s = 0, e1 = A.Count, e2 = B.Count;
  auto same = [&](std::int32_t i, std::int32_t j) {
    return A.Hashes[static_cast<size_t>(i)] == B.Hashes[static_cast<size_t>(j)] &&
           equal(A.Lines[static_cast<size_t>(i)], B.Lines[static_cast<size_t>(j)]);
  };
  while (s < e1 && s < e2 && same(s, s)) ++s;
  while (e1 > s && e2 > s && same(e1 - 1, e2 - 1)) --e1, --e2;
  if (s == e1 && s == e2) return;

  // One symbol per class of equal lines.
  std::unordered_map<std::uint32_t, std::vector<std::pair<std::string_view, char>>> classes;
  int next = 1;  // byte 0 is no symbol: the engine's texts are C strings too
  auto symbolize = [&](const TFileInfo& f, std::int32_t from, std::int32_t to, std::string& out) {
    for (std::int32_t i = from; i < to && next <= 255; ++i) {
      const std::string_view line = f.Lines[static_cast<size_t>(i)];
      auto& bucket = classes[f.Hashes[static_cast<size_t>(i)]];
      auto it = std::find_if(bucket.begin(), bucket.end(),
                             [&](const auto& c) { return equal(c.first, line); });
      if (it == bucket.end()) {
        if (next == 256) break;
        bucket.emplace_back(line, static_cast<char>(next++));
        it = bucket.end() - 1;
      }
      out.push_back(it->second);
    }
  };
  std::string a, b;
  symbolize(A, s, e1, a);
  symbolize(B, s, e2, b);
  TDiff diff;
  if (next > 256 || static_cast<std::int32_t>(a.size()) != e1 - s ||
      static_cast<std::int32_t>(b.size()) != e2 - s || !diff.Compare(a, b)) {
    owner.AddBlockForFallback(s, e1, s, e2);
    return;
  }
  std::int32_t i1 = s, i2 = s, b1 = -1, b2 = -1;
  for (const TDiffItem& item : diff.Items()) {
    if (item.Kind == dkSame) {
      if (b1 >= 0) owner.AddBlockForFallback(b1, i1, b2, i2);
      b1 = b2 = -1;
      ++i1;
      ++i2;
      continue;
    }
    if (b1 < 0) {
      b1 = i1;
      b2 = i2;
    }
    if (item.Kind != dkAdded) ++i1;
    if (item.Kind != dkDeleted) ++i2;
  }
  if (b1 >= 0) owner.AddBlockForFallback(b1, i1, b2, i2);
}

}  // namespace

void FallbackBlocks(TCustomTextComparer& owner, const TFileInfo& a, const TFileInfo& b,
                    const TLineEqualFunc* equal) {
  if (equal)
    EditScriptBlocks(owner, a, b, *equal);
  else
    EditScriptBlocks(owner, a, b, [](std::string_view x, std::string_view y) { return x == y; });
}

}  // namespace pelto::mydiff
