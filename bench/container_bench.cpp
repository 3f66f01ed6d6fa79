// Writing and reading containers against zlib alone, and opening a store
// of many versions.

#include <zlib.h>

#include <memory>

#include "BenchRatios.h"
#include "SourceGen.h"
#include "platform/Files.h"
#include "store/uMyFS.h"
#include "store/uMyFSStore.h"

namespace pelto::bench {
namespace {

constexpr int kRecords = 5000;
// This is the total content size, 100 MiB spread over kRecords records.
constexpr std::size_t kTotalBytes = 100u << 20;

struct Fixture {
  std::vector<std::string> contents;
  std::vector<std::string> compressed;
  std::string dir;
  std::string written;  // the container file written once

  Fixture() {
    SourceGen gen(12345);
    for (int i = 0; i < kRecords; ++i) {
      // Sizes from about 1 KB to 40 KB, 20 KB on average.
      const std::size_t size = 1024 + gen.Next() % (2 * kTotalBytes / kRecords - 2048);
      contents.push_back(gen.Text(size));
    }
    // The compressed copies are made once so that the inflate benchmark times decompression only.
    for (const auto& c : contents) compressed.push_back(Compress(c));
    dir = platform::MakeTempDirectory("pelto-bench");
    written = dir + "/1.dat";
    // The container file is written once here for the read benchmarks to load.
    auto c = Build();
    c->SaveToFile(written);
  }
  ~Fixture() { platform::RemoveTree(dir); }

  static std::string Compress(const std::string& data) {
    // compressBound gives zlib's worst-case output size. compress2 at level 9 writes the real
    // length back into len, and the string is cut to that length.
    uLongf len = compressBound(static_cast<uLong>(data.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    out.resize(len);
    return out;
  }

  std::unique_ptr<TMyContaner> Build() const {
    auto c = std::make_unique<TMyContaner>();
    c->Version = 1;
    for (int i = 0; i < kRecords; ++i) {
      TMyFile& f = c->Files.Add();
      // Names use backslashes and group 100 records per folder, for example
      // src\module3\file345.cpp.
      f.SetFileName("src\\module" + std::to_string(i / 100) + "\\file" + std::to_string(i) +
                    ".cpp");
      f.LinkVersion = 1;
      f.SetContent(TContent(contents[static_cast<size_t>(i)]));
    }
    return c;
  }
};

Fixture& Data() {
  // The fixture is built on first use rather than at program start. Its scratch folder is removed
  // when the static is destroyed at exit.
  static Fixture f;
  return f;
}

void BM_ZlibCompressAlone(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state)
    for (const auto& c : d.contents) benchmark::DoNotOptimize(Fixture::Compress(c));
}

void BM_ContainerWrite(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) {
    // Building the container is excluded from the time, so only SaveToFile is measured against
    // zlib alone.
    state.PauseTiming();
    auto c = d.Build();
    state.ResumeTiming();
    c->SaveToFile(d.dir + "/w.dat");
  }
}

void BM_InflateAlone(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state)
    for (size_t i = 0; i < d.compressed.size(); ++i) {
      // The output buffer is sized from the known original length, so uncompress needs no second
      // pass.
      std::string out(d.contents[i].size(), '\0');
      uLongf len = static_cast<uLongf>(out.size());
      uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                 reinterpret_cast<const Bytef*>(d.compressed[i].data()),
                 static_cast<uLong>(d.compressed[i].size()));
      benchmark::DoNotOptimize(out);
    }
}

void BM_ContainerReadTouch(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) {
    TMyContaner c;
    c.LoadFromFile(d.written);
    // Every record's bytes are touched, which makes this the peer against which main requires
    // reading without touching to take at most a tenth of the time.
    for (const TMyFile& f : c.Files) benchmark::DoNotOptimize(f.Content.Bytes().size());
  }
}

void BM_ContainerReadOnly(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) {
    TMyContaner c;
    c.LoadFromFile(d.written);
    benchmark::DoNotOptimize(c.Files.Count());
  }
}

void BM_ContainerRewrite(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) {
    state.PauseTiming();
    // The load is paused, so only saving a container that was just read is timed against the first
    // write.
    TMyContaner c;
    c.LoadFromFile(d.written);
    state.ResumeTiming();
    c.SaveToFile(d.dir + "/r.dat");
  }
}

// A store of 1,000 versions whose containers hold `recordBytes` of plain
// records each (records under 256 bytes are stored as they are).
class StoreFixture {
 public:
  explicit StoreFixture(std::size_t containerBytes) {
    root = platform::MakeTempDirectory("pelto-bench-store");
    platform::CreateDirectories(root + "/.Pelto/Objects");
    SourceGen gen(7);
    // With about 300 bytes per record, 1 MiB gives 3,495 records and 1 KiB gives 3. max keeps at
    // least one record.
    const int records = std::max<int>(1, static_cast<int>(containerBytes / 300));
    std::string history;
    for (int v = 1; v <= 1000; ++v) {
      TMyContaner c;
      c.Version = v;
      c.PrevVersion = v - 1;
      // Versions are chained from 1 to 1000, with 0 marking no previous version before 1 and no
      // next version after 1000.
      c.NextVersion = v < 1000 ? v + 1 : 0;
      for (int i = 0; i < records; ++i) {
        TMyFile& f = c.Files.Add();
        f.SetFileName("f" + std::to_string(i));
        f.LinkVersion = v;
        f.SetContent(TContent(gen.Text(200).substr(0, 200)));
      }
      c.SaveToFile(root + "/.Pelto/Objects/" + std::to_string(v) + ".dat");
      history += std::to_string(v) + ".dat\r\n";
    }
    names.clear();
    // The names are listed in version order, 1.dat through 1000.dat, for Load.
    for (int v = 1; v <= 1000; ++v) names.push_back(std::to_string(v) + ".dat");
  }
  ~StoreFixture() { platform::RemoveTree(root); }
  std::string root;
  std::vector<std::string> names;
};

void OpenStore(benchmark::State& state, StoreFixture& f) {
  for (auto _ : state) {
    // A fresh engine is built and loaded on every iteration, so each iteration times a full open
    // of all 1,000 containers.
    TMyFS_Engine store(f.root);
    store.Load(f.names);
    benchmark::DoNotOptimize(store.Last()->Files.Count());
  }
}

void BM_OpenStore1MB(benchmark::State& state) {
  // The static fixture is built the first time this benchmark runs and removed at exit.
  static StoreFixture f(1u << 20);
  OpenStore(state, f);
}

void BM_OpenStore1KB(benchmark::State& state) {
  static StoreFixture f(1u << 10);
  OpenStore(state, f);
}

// Each benchmark runs a fixed number of iterations and repeats three times. BenchRatios' reporter
// stores the median aggregate after the repetitions, so the ratios use medians.
BENCHMARK(BM_ZlibCompressAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_InflateAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_ContainerReadTouch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_ContainerReadOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ContainerRewrite)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_OpenStore1MB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_OpenStore1KB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace
}  // namespace pelto::bench

int main(int argc, char** argv) {
  using pelto::bench::TargetRatio;
  // These names carry no suffixes because RunWithTargets keys times by function name plus
  // arguments. The program exits with 1 when any ratio exceeds its target and with 0 otherwise.
  return pelto::bench::RunWithTargets(argc, argv,
                                     {
                                         {"write container / zlib -9 alone (one core)",
                                          "BM_ContainerWrite", "BM_ZlibCompressAlone", 1.2},
                                         {"read + touch every content / inflate alone",
                                          "BM_ContainerReadTouch", "BM_InflateAlone", 1.5},
                                         {"read without touching / read + touch",
                                          "BM_ContainerReadOnly", "BM_ContainerReadTouch", 0.1},
                                         {"rewrite read container / first write",
                                          "BM_ContainerRewrite", "BM_ContainerWrite", 0.1},
                                         {"open 1000 x 1 MB versions / 1000 x 1 KB",
                                          "BM_OpenStore1MB", "BM_OpenStore1KB", 1.5},
                                     }) > 0;
}
