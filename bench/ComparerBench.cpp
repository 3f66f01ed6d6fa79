// TStandardTextComparer (MatchLimit 50, as the status scan uses it) against
// GNU diff on two 200,000-line texts; and how the time grows with the text
// when MatchLimit is 0 (the side-by-side window).

#include <map>
#include <random>
#include <string>
#include <vector>

#include "RatioReport.h"
#include "diff/uMyDiff.h"
#include "platform/Files.h"
#include "store/TextLines.h"
#include "support/RunProcess.h"

namespace {

using pelto::TStandardTextComparer;

// Every comparer and diff case uses this many lines in its first text.
constexpr int kLines = 200000;

// The values travel as benchmark arguments through DenseRange(0, 2) and are cast back, and they
// also feed the seed in Case. Renumbering them changes both the texts and which benchmark name
// each main ratio refers to.
enum TKind { kDistinct = 0, kRepetitive1 = 1, kRepetitive10 = 2 };

// Two texts as files in a scratch folder and as lines.
struct TCase {
  // TCase is not copyable because the destructor removes the scratch folder, and a copy would
  // remove it a second time. The cache builds each TCase in place with try_emplace instead.
  TCase() = default;
  TCase(const TCase&) = delete;
  TCase& operator=(const TCase&) = delete;
  ~TCase() {
    if (!Folder.empty()) pelto::platform::RemoveTree(Folder);
  }
  std::string Folder, Path1, Path2;
  std::string Text1, Text2;
  // These views point into Text1 and Text2, so the texts must not change after SplitLines runs. A
  // std::map never moves its nodes, so the views stay valid while the cache grows.
  std::vector<std::string_view> Lines1, Lines2;
};

// Each line is an indent of 0, 4, 8 or 12 spaces followed by 5 to 64 characters from kChars. The
// `sizeof kChars - 1` leaves out the terminating null.
std::string RandomLine(std::mt19937& rng) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz      ();=,.";
  std::string s(4 * (rng() % 4), ' ');
  for (int n = 5 + static_cast<int>(rng() % 60); n > 0; --n)
    s += kChars[rng() % (sizeof kChars - 1)];
  return s;
}

// `percent` of the line positions, chosen at random, get an edit: half of
// them a different line, a quarter are deleted, a quarter get a new line
// inserted before them. Repetitive texts use only eight distinct lines.
const TCase& Case(TKind kind, int lines) {
  // The cache is static, so each (kind, lines) pair is generated and written to disk once per
  // process. Its folders are removed when the map is destroyed at exit.
  static std::map<std::pair<int, int>, TCase> cache;
  auto [it, fresh] = cache.try_emplace({kind, lines});
  TCase& c = it->second;
  if (!fresh) return c;
  // The seed makes every text reproducible across runs. For example, kind 1 with 200,000 lines
  // gives the seed 1,200,003.
  std::mt19937 rng(static_cast<unsigned>(kind * 1000003 + lines));
  std::vector<std::string> pool;
  // The pool is drawn for every kind, so the draws that follow start from the same point in the
  // sequence whichever kind is built.
  for (int i = 0; i < 8; ++i) pool.push_back(RandomLine(rng));
  auto line = [&] { return kind == kDistinct ? RandomLine(rng) : pool[rng() % pool.size()]; };
  std::vector<std::string> a(static_cast<size_t>(lines));
  for (auto& l : a) l = line();
  const int percent = kind == kRepetitive10 ? 10 : 1;
  std::vector<std::string> b;
  // Inserts and deletes each take about a quarter of the edits, so b ends up close to a's length
  // and this reserve leaves spare room.
  b.reserve(a.size() + a.size() / 50);
  for (const auto& l : a) {
    // `rng() % 100` is below percent for roughly percent of the lines. With percent 1 only the
    // value 0 leads to an edit.
    if (static_cast<int>(rng() % 100) >= percent) {
      b.push_back(l);
      continue;
    }
    // Case 0 deletes the line and case 1 inserts a line before it. Cases 2 and 3 both fall to
    // default, which gives the half of the edits that are replacements.
    switch (rng() % 4) {
      case 0:  // deleted
        break;
      case 1:  // inserted before
        b.push_back(line());
        b.push_back(l);
        break;
      default:  // replaced
        std::string other;
        // The loop draws again until the line differs, so a replacement is never a silent no-op.
        // With repetitive texts an equal draw from the eight-line pool is common.
        do other = line();
        while (other == l);
        b.push_back(other);
    }
  }
  // Every line, the last included, ends with '\n', so both the files and the split lines see a
  // terminated final line.
  for (const auto& l : a) (c.Text1 += l) += '\n';
  for (const auto& l : b) (c.Text2 += l) += '\n';
  c.Folder = pelto::platform::MakeTempDirectory("pelto-bench");
  c.Path1 = c.Folder + "/1.txt";
  c.Path2 = c.Folder + "/2.txt";
  pelto::platform::WriteFileAtomic(c.Path1, c.Text1);
  pelto::platform::WriteFileAtomic(c.Path2, c.Text2);
  c.Lines1 = pelto::SplitLines(c.Text1);
  c.Lines2 = pelto::SplitLines(c.Text2);
  return c;
}

// The comparison alone, on lines already in memory.
void BM_Comparer(benchmark::State& state) {
  // range(0) is the TKind, and all three kinds use the same 200,000-line size.
  const TCase& c = Case(static_cast<TKind>(state.range(0)), kLines);
  TStandardTextComparer comparer;
  for (auto _ : state) {
    // Clear runs before every Compare so that each iteration starts from an empty result.
    comparer.Clear();
    comparer.MatchLimit = 50;
    comparer.Compare(c.Lines1, c.Lines2);
  }
  // The block count comes from the last iteration's comparison.
  state.counters["blocks"] = comparer.Count();
}

// What diff does too: read both files, split them into lines, compare.
void BM_ComparerFromFiles(benchmark::State& state) {
  const TCase& c = Case(static_cast<TKind>(state.range(0)), kLines);
  TStandardTextComparer comparer;
  for (auto _ : state) {
    // Reading and splitting happen inside the timed loop because diff also reads and splits its
    // input. l1 and l2 are views into t1 and t2, which live until the end of the iteration.
    const std::string t1 = pelto::platform::ReadFile(c.Path1);
    const std::string t2 = pelto::platform::ReadFile(c.Path2);
    const auto l1 = pelto::SplitLines(t1), l2 = pelto::SplitLines(t2);
    comparer.Clear();
    comparer.MatchLimit = 50;
    comparer.Compare(l1, l2);
  }
  state.counters["blocks"] = comparer.Count();
}

void BM_GnuDiff(benchmark::State& state) {
  const TCase& c = Case(static_cast<TKind>(state.range(0)), kLines);
  std::size_t out = 0;
  for (auto _ : state) {
    const auto r = pelto::test::RunProcess({"diff", c.Path1, c.Path2});
    // diff exits with 1 when the files differ, 0 when they are equal and 2 on trouble. Any other
    // code marks the run as failed.
    if (r.ExitCode != 1) state.SkipWithError("diff did not report differences");
    out = r.Out.size();
  }
  state.counters["output_bytes"] = static_cast<double>(out);
}

// MatchLimit 0 searches every region for its longest match.
void BM_ComparerNoLimit(benchmark::State& state) {
  // Only distinct texts are used here, and each size builds and caches a text of its own.
  const TCase& c = Case(kDistinct, static_cast<int>(state.range(0)));
  TStandardTextComparer comparer;
  for (auto _ : state) comparer.Compare(c.Lines1, c.Lines2);
  state.counters["blocks"] = comparer.Count();
}

// UseRealTime adds "/real_time" to the benchmark names, and the names given in main depend on that
// suffix.
BENCHMARK(BM_Comparer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComparerFromFiles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each size is set against 10,000 lines in main. A linear cost would give ratios of 2, 5, 10 and
// 20.
BENCHMARK(BM_ComparerNoLimit)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The second and third strings must match the printed benchmark names exactly. A ratio whose
  // benchmark is misspelled or filtered out by the command line is skipped without a message.
  const int code = pelto::bench::RunWithRatios(
      argc, argv,
      {{"comparer / GNU diff, 200,000 distinct lines, 1% changed", "BM_Comparer/0/real_time",
        "BM_GnuDiff/0/real_time"},
       {"  the same, reading and splitting the files included", "BM_ComparerFromFiles/0/real_time",
        "BM_GnuDiff/0/real_time"},
       {"comparer / GNU diff, 8 distinct lines, 1% changed", "BM_Comparer/1/real_time",
        "BM_GnuDiff/1/real_time"},
       {"  the same, reading and splitting the files included", "BM_ComparerFromFiles/1/real_time",
        "BM_GnuDiff/1/real_time"},
       {"comparer / GNU diff, 8 distinct lines, 10% changed", "BM_Comparer/2/real_time",
        "BM_GnuDiff/2/real_time"},
       {"  the same, reading and splitting the files included", "BM_ComparerFromFiles/2/real_time",
        "BM_GnuDiff/2/real_time"},
       {"MatchLimit 0: 20,000 / 10,000 lines (2x the lines)", "BM_ComparerNoLimit/20000/real_time",
        "BM_ComparerNoLimit/10000/real_time"},
       {"MatchLimit 0: 50,000 / 10,000 lines (5x the lines)", "BM_ComparerNoLimit/50000/real_time",
        "BM_ComparerNoLimit/10000/real_time"},
       {"MatchLimit 0: 100,000 / 10,000 lines (10x the lines)",
        "BM_ComparerNoLimit/100000/real_time", "BM_ComparerNoLimit/10000/real_time"},
       {"MatchLimit 0: 200,000 / 10,000 lines (20x the lines)",
        "BM_ComparerNoLimit/200000/real_time", "BM_ComparerNoLimit/10000/real_time"}});
  return code;
}
