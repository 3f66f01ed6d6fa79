#pragma once
// Where long work runs. A workspace operation that may take long (a scan, a
// commit, a cache rebuild, staging many rows) is one call given a runner:
// the runner runs the operation's work, then its finish on the thread that
// started it. The desktop program's runner (src/ui/WindowRunner) works on a
// worker thread with progress and Cancel in the window and finishes from
// the window's event loop; pelto-cli and the tests run it inline, finish
// included, before Run returns.
//
// The work may run on another thread: it touches only what the operation
// handed it (see TWorkspace's thread rules). The finish always runs on the
// thread that called Run, once, with what the work raised (null when it
// ended normally), and is where the result is taken in.

#include <exception>
#include <functional>
#include <string>

#include "../store/Progress.h"

namespace pelto {

// What a runner that is busy refuses with.
inline constexpr const char* kRunnerBusy = "Other work is still under way: wait until it ends";

class IRunner {
 public:
  using TWork = std::function<void(TProgress& progress)>;
  using TFinish = std::function<void(std::exception_ptr error)>;

  virtual ~IRunner() = default;

  // Runs `work`, then `finish`. `what` names the work where progress is
  // shown ("Scanning"). A runner runs one piece of work at a time: Run while
  // one is under way finishes at once with ERefused.
  virtual void Run(std::string what, TWork work, TFinish finish) = 0;
};

// Runs the work on the calling thread, reporting to `progress` (whose
// token may cancel it), and finishes before Run returns.
class TInlineRunner : public IRunner {
 public:
  explicit TInlineRunner(TProgress& progress = NoProgress()) : progress_(progress) {}

  void Run(std::string what, TWork work, TFinish finish) override;

 private:
  TProgress& progress_;
  bool running_ = false;
};

// The completion of an operation that gives nothing back but success or
// failure: called once, on the owner's thread, with what failed (null when
// it succeeded).
using TDone = std::function<void(std::exception_ptr error)>;

// A completion that raises the failure again: what the synchronous forms of
// the operations use with an inline runner.
void RaiseFailure(std::exception_ptr error);

}  // namespace pelto
