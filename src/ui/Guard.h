#pragma once
// Every way in from Qt into the program's own code (a slot, an event
// handler, a timer, the completion of long work) runs under its window's
// guard: what it raises is reported as that window reports errors, by
// their kind, and goes no further, so that the program never aborts and
// the window stays usable. A window has one guard and wraps its slots in
// it where it connects them (Slot), rather than each slot catching for
// itself; what still escapes an event handler is caught by TApplication.

#include <exception>
#include <functional>
#include <utility>

namespace pelto::ui {

class TGuard {
 public:
  using TReport = std::function<void(std::exception_ptr error)>;

  // `report` shows what a guarded call raised. What it raises itself is
  // written to standard error.
  explicit TGuard(TReport report) : report_(std::move(report)) {}

  // Runs `f`; what it raises is reported.
  void Run(const std::function<void()>& f) const noexcept;
  // Reports `error` (nothing for null).
  void Report(std::exception_ptr error) const noexcept;

  // `f` (a lambda) as a slot that runs under the guard, taking the
  // arguments `f` takes.
  template <class F>
  auto Slot(F f) const {
    return TSlotOf<decltype(&F::operator())>::Wrap(this, std::move(f));
  }

 private:
  template <class Call>
  struct TSlotOf;
  template <class C, class R, class... A>
  struct TSlotOf<R (C::*)(A...) const> {
    template <class F>
    static auto Wrap(const TGuard* guard, F f) {
      return [guard, f = std::move(f)](A... args) { guard->Run([&] { f(args...); }); };
    }
  };

  TReport report_;
};

}  // namespace pelto::ui
