// TDiff against the diff template library (dtl) on two 100,000-byte strings
// that differ in scattered positions, and the heap TDiff needs as the input
// grows.

#include <algorithm>
#include <dtl/dtl.hpp>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RatioReport.h"
#include "diff/uDiff2.h"

namespace {

using pelto::TDiff;

// This is the length of both strings in the TDiff and dtl comparison.
constexpr int kLength = 100000;

// Random lower-case text, and a copy in which `percent` of the positions,
// chosen at random, hold a different letter.
struct TPair {
  std::string A, B;
};

// Pairs are cached by (length, percent), so repeated benchmark runs reuse the same strings. The
// seed for 100,000 bytes at 1% is 10,000,001.
const TPair& Pair(int length, int percent) {
  static std::map<std::pair<int, int>, TPair> cache;
  auto [it, fresh] = cache.try_emplace({length, percent});
  if (fresh) {
    std::mt19937 rng(static_cast<unsigned>(length * 100 + percent));
    TPair& p = it->second;
    p.A.resize(static_cast<size_t>(length));
    for (char& c : p.A) c = static_cast<char>('a' + rng() % 26);
    p.B = p.A;
    std::vector<int> positions(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) positions[static_cast<size_t>(i)] = i;
    // After the shuffle, the first k positions are distinct, so no position is changed twice.
    std::shuffle(positions.begin(), positions.end(), rng);
    // The division comes first: 100,000 / 100 * 1 gives 1,000 changes. A length under 100 gets no
    // changes at all.
    for (int k = 0; k < length / 100 * percent; ++k) {
      char& c = p.B[static_cast<size_t>(positions[static_cast<size_t>(k)])];
      // Adding 1 to 25 modulo 26 always yields a different letter. For example, 'z' plus 1 wraps
      // to 'a'.
      c = static_cast<char>('a' + (c - 'a' + 1 + rng() % 25) % 26);
    }
  }
  return it->second;
}

void BM_TDiff(benchmark::State& state) {
  const TPair& p = Pair(kLength, static_cast<int>(state.range(0)));
  TDiff diff;
  std::size_t peak = 0;
  for (auto _ : state) {
    diff.Clear();
    // ResetPeak must come before reading the baseline, so that the peak minus `before` counts only
    // what Compare allocates above the heap already in use.
    pelto::bench::ResetPeak();
    const std::size_t before = pelto::bench::HeapInUse();
    diff.Compare(p.A, p.B);
    peak = pelto::bench::HeapPeak() - before;
    benchmark::DoNotOptimize(diff.Count());
  }
  double edits = 0;
  // A modified item counts as a delete plus an insert and a same item counts 0. That makes the
  // total comparable with dtl's edit distance.
  for (const auto& item : diff.Items())
    edits += item.Kind == pelto::dkModified ? 2 : item.Kind == pelto::dkSame ? 0 : 1;
  state.counters["edit_distance"] = edits;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_dtl(benchmark::State& state) {
  const TPair& p = Pair(kLength, static_cast<int>(state.range(0)));
  std::size_t peak = 0;
  long long distance = 0;
  for (auto _ : state) {
    pelto::bench::ResetPeak();
    const std::size_t before = pelto::bench::HeapInUse();
    // Construction and compose both run inside the timed loop, so dtl's allocations fall within
    // the measured peak.
    dtl::Diff<char, std::string> d(p.A, p.B);
    d.compose();
    peak = pelto::bench::HeapPeak() - before;
    distance = d.getEditDistance();
    benchmark::DoNotOptimize(d.getSes().getSequence().size());
  }
  state.counters["edit_distance"] = static_cast<double>(distance);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

// Heap per input byte at 1% difference, for growing inputs.
void BM_TDiffMemory(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const TPair& p = Pair(length, 1);
  TDiff diff;
  std::size_t peak = 0;
  for (auto _ : state) {
    diff.Clear();
    pelto::bench::ResetPeak();
    const std::size_t before = pelto::bench::HeapInUse();
    diff.Compare(p.A, p.B);
    peak = pelto::bench::HeapPeak() - before;
  }
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  // The input is both strings, hence 2 * length. For example, a 40 MB peak at 1,000,000 bytes
  // gives 20 heap bytes per input byte.
  state.counters["heap_bytes_per_input_byte"] = static_cast<double>(peak) / (2.0 * length);
}

BENCHMARK(BM_TDiff)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dtl)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The 30% case runs a single iteration, which adds "/iterations:1" to its name, as main's second
// ratio spells it.
BENCHMARK(BM_TDiff)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_dtl)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TDiffMemory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return pelto::bench::RunWithRatios(
      argc, argv,
      {{"TDiff / dtl, 100,000 bytes, 1% of positions changed", "BM_TDiff/1/real_time",
        "BM_dtl/1/real_time"},
       {"TDiff / dtl, 100,000 bytes, 30% of positions changed",
        "BM_TDiff/30/iterations:1/real_time", "BM_dtl/30/iterations:1/real_time"}});
}
