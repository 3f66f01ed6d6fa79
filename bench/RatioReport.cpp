/*
 * Replaces the global allocation and deallocation operators in every program that links this file,
 * so each heap block's size is added to a running total and a high-water mark. HeapInUse, HeapPeak
 * and ResetPeak read these counters. Callers call ResetPeak, read HeapInUse as a baseline, run the
 * work, and then subtract the baseline from HeapPeak. RunWithRatios runs the selected Google
 * Benchmark runs through a console reporter that also keeps each successful iteration run's
 * seconds per iteration under its full printed name. It then prints one ratio line per requested
 * pair found.
 */
#include "RatioReport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> inUse{0}, peak{0};

// Every block carries its size in front, so that delete can count it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// A header sits in front of each block, and its last two words hold the requested size and the
// header length. For an over-aligned request (align 64, size 100), the header grows to 64, so the
// returned pointer keeps the alignment. aligned_alloc then gets (64 + 100 + 63) / 64 * 64 = 192
// bytes, a multiple of the alignment.
void* Allocate(std::size_t size, std::size_t align) {
  const std::size_t header = std::max(kHeader, align);
  void* raw = align > kHeader
                  ? std::aligned_alloc(align, (header + size + align - 1) / align * align)
                  : std::malloc(header + size);
  if (raw == nullptr) throw std::bad_alloc();
  auto* p = static_cast<unsigned char*>(raw) + header;
  reinterpret_cast<std::size_t*>(p)[-1] = size;
  reinterpret_cast<std::size_t*>(p)[-2] = header;
  const std::size_t now = inUse.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t old = peak.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads `old` when it fails. The loop ends once another thread has
  // stored a peak at least this high or this thread's value is stored.
  while (now > old && !peak.compare_exchange_weak(old, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Release(void* ptr) noexcept {
  if (ptr == nullptr) return;
  auto* p = static_cast<unsigned char*>(ptr);
  // Release reads back the words that Allocate wrote, then frees from the start of the header,
  // which is the pointer malloc or aligned_alloc returned. The peak is never lowered here.
  const std::size_t size = reinterpret_cast<std::size_t*>(p)[-1];
  const std::size_t header = reinterpret_cast<std::size_t*>(p)[-2];
  inUse.fetch_sub(size, std::memory_order_relaxed);
  std::free(p - header);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size, kHeader);
}
void* operator new[](std::size_t size) {
  return Allocate(size, kHeader);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
// The nothrow forms turn Allocate's bad_alloc into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, kHeader);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, kHeader);
  } catch (...) {
    return nullptr;
  }
}
// Every delete form ignores its size and alignment arguments, because the header already records
// both.
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Release(p);
}

namespace pelto::bench {

std::size_t HeapInUse() {
  return inUse.load();
}
std::size_t HeapPeak() {
  return peak.load();
}
// The peak restarts from the bytes currently in use, not from zero, so HeapPeak never reports less
// than HeapInUse at the reset.
void ResetPeak() {
  peak.store(inUse.load());
}

namespace {

// The console output as usual, and each run's real time kept by name.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output is mostly read from logs and pipes.
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  // Only plain iteration runs without errors are kept. The key includes suffixes such as
  // "/real_time" and "/iterations:1". With repetitions, the last run with a name overwrites
  // earlier ones.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
  }
  std::map<std::string, double> times;  // seconds per iteration
};

}  // namespace

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  // Leftover arguments that the library did not recognise end the program with 1 before anything
  // runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool header = false;
  for (const Ratio& r : ratios) {
    const auto ours = reporter.times.find(r.Ours), peer = reporter.times.find(r.Peer);
    if (ours == reporter.times.end() || peer == reporter.times.end()) continue;
    // The heading appears only when at least one ratio has both times. For example, 12 ms against
    // 8 ms prints 1.50. The function returns 0 whatever the ratios are.
    if (!header)
      std::printf("\n%-60s %12s %12s %8s\n", "ratio (ours / peer)", "ours ms", "peer ms", "ratio");
    header = true;
    std::printf("%-60s %12.2f %12.2f %8.2f\n", r.Label.c_str(), ours->second * 1e3,
                peer->second * 1e3, ours->second / peer->second);
  }
  return 0;
}

}  // namespace pelto::bench
