#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Threads.h"

namespace pelto {
namespace {

cpu_set_t Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

// What a worker made on this thread may run on, as its body sees it.
cpu_set_t WorkersCores() {
  cpu_set_t seen;
  CPU_ZERO(&seen);
  platform::WorkerThread worker([&] { seen = Cores(); });
  worker.Join();
  return seen;
}

// Started on another core or not, a worker may run on every core its maker
// may: one left on the core it started on would halve the work of two.
TEST(WorkerThread, MayRunWhereItsMakerMay) {
  const cpu_set_t all = Cores();
  const cpu_set_t seen = WorkersCores();
  EXPECT_TRUE(CPU_EQUAL(&seen, &all));

  // A maker held to one core has workers held to it too.
  std::thread([] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const cpu_set_t held = WorkersCores();
    EXPECT_TRUE(CPU_EQUAL(&held, &one));
  }).join();
}

TEST(WorkerThread, EachBodyRunsOnItsOwnThreadAndIsWaitedForOnce) {
  std::atomic<int> done{0};
  std::atomic<int> elsewhere{0};
  const std::thread::id maker = std::this_thread::get_id();
  {
    std::vector<platform::WorkerThread> workers;  // moved as the list grows
    for (int i = 0; i < 4; ++i)
      workers.emplace_back([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::this_thread::get_id() != maker) ++elsewhere;
        ++done;
      });
    workers[1].Join();
    workers[1].Join();  // nothing left to wait for
    EXPECT_GE(done.load(), 1);
  }  // the rest are waited for here
  EXPECT_EQ(done.load(), 4);
  EXPECT_EQ(elsewhere.load(), 4);
}

}  // namespace
}  // namespace pelto
