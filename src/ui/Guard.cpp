/*
 * Runs callables and reports what they throw through the stored report function; whatever the
 * report itself throws is written to standard error, so nothing leaves either noexcept method.
 */
#include "ui/Guard.h"

#include <cstdio>
#include <stdexcept>

namespace pelto::ui {

void TGuard::Run(const std::function<void()>& f) const noexcept {
  try {
    f();
  } catch (...) {
    Report(std::current_exception());
  }
}

void TGuard::Report(std::exception_ptr error) const noexcept {
  if (!error) return;
  try {
    report_(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelto: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pelto: a failure that could not be shown\n");
  }
}

}  // namespace pelto::ui
