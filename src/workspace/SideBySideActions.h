#pragma once
// What the side-by-side comparison window enables, decided in one place: a
// pure function of whether its rows are loaded and how many changes they
// hold.

#include <array>
#include <cstddef>

namespace pelto {

enum class TSideBySideAction : std::size_t {
  NextChange,  // F7
  PrevChange,  // Shift+F7
  Close,       // Escape
  Count
};

// Everything the enabled state depends on.
struct TSideBySideContext {
  bool Loaded = false;  // the rows are in (not while loading, nor after a failure)
  int Changes = 0;      // runs of changed rows
};

class TEnabledSideBySideActions {
 public:
  bool operator[](TSideBySideAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(TSideBySideAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(TSideBySideAction::Count)> enabled_{};
};

// Stepping between changes needs loaded rows with a change; closing is
// always possible (while loading, it stops the work).
TEnabledSideBySideActions EnabledSideBySideActions(const TSideBySideContext& context);

}  // namespace pelto
