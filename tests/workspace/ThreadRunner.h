#pragma once
// A runner for tests of long work: the work runs on a thread of its own
// while the test, as the owner, goes on; the finish runs when the test
// calls Finish, as a window's event loop would run it.

#include <exception>
#include <thread>

#include "workspace/Runner.h"

namespace pelto::test {

class ThreadRunner : public IRunner {
 public:
  ~ThreadRunner() override {
    if (worker_.joinable()) worker_.join();
  }

  void Run(std::string, TWork work, TFinish finish) override {
    finish_ = std::move(finish);
    worker_ = std::thread([this, work = std::move(work)] {
      try {
        work(progress_);
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  }

  bool Running() const { return static_cast<bool>(finish_); }

  // Waits for the work, then finishes it on the calling thread.
  void Finish() {
    worker_.join();
    TFinish finish = std::move(finish_);
    finish_ = nullptr;
    finish(std::exchange(error_, nullptr));
  }

 private:
  TProgress progress_;
  std::thread worker_;
  TFinish finish_;
  std::exception_ptr error_;
};

}  // namespace pelto::test
