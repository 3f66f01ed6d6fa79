#pragma once
// What the shelves window enables, decided in one place: a pure function
// of the shelf the user is on and of the work under way.

#include <array>
#include <cstddef>

namespace pelto {

enum class TShelvesAction : std::size_t {
  Apply,  // brings the shelf the user is on back (Enter, double-click)
  Drop,   // removes it, after a question (Delete)
  Close,  // Escape
  Count
};

// Everything the enabled state depends on.
struct TShelvesContext {
  bool HasCurrent = false;     // the user is on a shelf
  bool Busy = false;           // long work runs: nothing else may start
  bool RefusesWrites = false;  // the repository is damaged: it takes no shelf back
};

class TEnabledShelvesActions {
 public:
  bool operator[](TShelvesAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(TShelvesAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(TShelvesAction::Count)> enabled_{};
};

// Apply on a shelf of a sound repository, Drop on a shelf, both only while
// nothing runs; Close whenever nothing runs (the work is waited for).
TEnabledShelvesActions EnabledShelvesActions(const TShelvesContext& context);

}  // namespace pelto
