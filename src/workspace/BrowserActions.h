#pragma once
// What the files browser enables, decided in one place: a pure function of
// its mode and of the row the user is on.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelto {

enum class TBrowserAction : std::size_t {
  Open,         // double-click or Enter: into a folder, or up on ".."
  ShowHistory,  // the history of the file the user is on
  Ok,           // pick mode: take the row the user is on (Enter)
  Cancel,       // pick mode: take nothing (Escape)
  Close,        // looking only: Escape closes
  Count
};

// The kind of the row the user is on.
enum class TBrowserRowKind : std::uint8_t { None, Up, Folder, File };

// Everything the enabled state depends on.
struct TBrowserContext {
  bool PickMode = false;
  TBrowserRowKind Current = TBrowserRowKind::None;
  bool HistoryAvailable = false;  // the program can show one file's history
};

class TEnabledBrowserActions {
 public:
  bool operator[](TBrowserAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(TBrowserAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(TBrowserAction::Count)> enabled_{};
};

// Open on a folder row or "..". Show History on a file, when looking and
// the program has the window for it. OK and Cancel in pick mode only (OK
// on any row: one that names nothing picks nothing); Close when looking.
TEnabledBrowserActions EnabledBrowserActions(const TBrowserContext& context);

}  // namespace pelto
