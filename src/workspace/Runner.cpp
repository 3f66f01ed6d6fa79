/*
 * Runs work inline, refuses a nested Run, and passes whatever the work threw to its finish instead
 * of letting it escape.
 */
#include "workspace/Runner.h"

#include "platform/Errors.h"

namespace pelto {

void TInlineRunner::Run(std::string /*what*/, TWork work, TFinish finish) {
  if (running_) {
    finish(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  std::exception_ptr error;
  running_ = true;
  try {
    work(progress_);
  } catch (...) {
    error = std::current_exception();
  }
  // Cleared before finish, so the finish may start new work.
  running_ = false;
  finish(error);
}

void RaiseFailure(std::exception_ptr error) {
  if (error) std::rethrow_exception(error);
}

}  // namespace pelto
