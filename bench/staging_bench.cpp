// Staging one change of a large text against staging the whole file: a
// 100,000-line file committed, then changed in two places far apart; the
// one change staged makes the content between the committed text and the
// working file, saves it and remakes the file's rows, the whole file only
// saves. Each run starts from a fresh copy of the same working copy,
// scanned (not timed).

#include <memory>

#include "BenchRatios.h"
#include "SourceGen.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "workspace/Workspace.h"

namespace pelto::bench {
namespace {

constexpr int kLines = 100000;

struct Fixture {
  std::string dir, templ, work;

  Fixture() {
    dir = platform::MakeTempDirectory("pelto-bench-staging");
    templ = dir + "/template";
    work = dir + "/work";
    platform::CreateDirectories(templ);
    SourceGen gen(4242);
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(gen.Text(40) + "\n");
    auto join = [&] {
      std::string text;
      for (const std::string& l : lines) text += l;
      return text;
    };
    platform::WriteFileAtomic(templ + "/big.txt", join());
    {
      TWorkspace w;
      w.OpenProject(templ);
      w.Stage(w.UnstagedRows());
      w.CommitStaged({"first", "", "", 0});
    }
    lines[kLines * 3 / 10] = "the first change\n";
    lines[kLines * 7 / 10] = "the second change\n";
    platform::WriteFileAtomic(templ + "/big.txt", join());
  }
  ~Fixture() { platform::RemoveTree(dir); }

  // A fresh copy of the working copy, scanned.
  std::unique_ptr<TWorkspace> Fresh() const {
    platform::RemoveTree(work);
    test::RunProcess({"cp", "-a", templ, work});
    auto w = std::make_unique<TWorkspace>();
    w->OpenProject(work);
    return w;
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_StageWholeFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = Data().Fresh();
    TListItemData* row = w->UnstagedRows().at(0);
    state.ResumeTiming();
    w->Stage(std::vector{row});
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

void BM_StageOneChange(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = Data().Fresh();
    TListItemData* row = w->UnstagedRows().at(0);
    state.ResumeTiming();
    // The first change of the row's own comparison, as "Stage This Change".
    const TDiffBlock first = row->Blocks().at(0);
    w->StageLines(*row, {TLineCut::View, BlockLines(first)});
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_StageWholeFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);
BENCHMARK(BM_StageOneChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

}  // namespace
}  // namespace pelto::bench

int main(int argc, char** argv) {
  return pelto::bench::RunWithTargets(
             argc, argv,
             {{"staging one change of a 100,000-line file / staging the whole file",
               "BM_StageOneChange", "BM_StageWholeFile", 1.5}}) > 0;
}
