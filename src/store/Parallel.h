#pragma once
// Runs independent pieces of work on the machine's cores. Used where the
// result does not depend on the order (compressing records, hashing files).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "../platform/Threads.h"

namespace pelto {

// Calls fn(i) for every i in [0, n) on up to the number of cores; the
// first exception thrown is raised again once every worker has stopped.
inline void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& fn) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min(cores, n);
  if (workers <= 1) {
    for (std::size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= n || stop.load()) return;
      try {
        fn(i);
      } catch (...) {
        std::lock_guard<std::mutex> g(errorLock);
        if (!error) error = std::current_exception();
        stop = true;
      }
    }
  };
  std::vector<platform::WorkerThread> threads;
  for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.Join();
  if (error) std::rethrow_exception(error);
}

}  // namespace pelto
