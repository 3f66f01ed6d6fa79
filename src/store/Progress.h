#pragma once
// How long work tells how far it got, and how it is asked to stop.
//
// A scan, a commit, a cache rebuild, a repository check and the building of
// side-by-side rows report files and bytes done against a total through a
// TProgress, which the caller may hand to another thread's work. Cancel()
// on the token, from any thread, makes the work raise ECancelled at its
// next check; work that has started writing no longer checks, so a
// cancellation never leaves a half-written repository.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "../platform/Errors.h"

namespace pelto {

// Set from any thread; read by the work at its checks.
class TCancelToken {
 public:
  void Cancel() { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};

struct TProgressCounts {
  const char* Stage = "";  // what the work is doing: "Scanning", "Compressing", ...
  std::uint64_t FilesDone = 0;
  std::uint64_t FilesTotal = 0;  // 0 while unknown
  std::uint64_t BytesDone = 0;
  std::uint64_t BytesTotal = 0;  // 0 while unknown
};

// Counts of one piece of work. Advance may be called from several threads
// at once; the callback is called with the counts after every change, one
// call at a time, on the thread that made the change. Without a callback or
// a token it costs a lock per step, so work takes one whether or not
// anybody watches.
class TProgress {
 public:
  using TCallback = std::function<void(const TProgressCounts&)>;

  TProgress() = default;
  explicit TProgress(TCallback callback, const TCancelToken* cancel = nullptr)
      : callback_(std::move(callback)), cancel_(cancel) {}
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // Starts a stage: the counts start again from zero with the given totals.
  void Begin(const char* stage, std::uint64_t filesTotal, std::uint64_t bytesTotal) {
    std::lock_guard<std::mutex> g(lock_);
    counts_ = TProgressCounts{stage, 0, filesTotal, 0, bytesTotal};
    Report();
  }
  void Advance(std::uint64_t files, std::uint64_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    counts_.FilesDone += files;
    counts_.BytesDone += bytes;
    Report();
  }
  TProgressCounts Counts() const {
    std::lock_guard<std::mutex> g(lock_);
    return counts_;
  }

  bool CancelRequested() const { return cancel_ && cancel_->Requested(); }
  // Raises ECancelled when the token asks to stop.
  void CheckCancelled() const {
    if (CancelRequested()) throw ECancelled();
  }

 private:
  void Report() {
    if (callback_) callback_(counts_);
  }

  TCallback callback_;
  const TCancelToken* cancel_ = nullptr;
  mutable std::mutex lock_;
  TProgressCounts counts_;
};

// For work whose caller does not watch.
inline TProgress& NoProgress() {
  thread_local TProgress none;
  return none;
}

}  // namespace pelto
