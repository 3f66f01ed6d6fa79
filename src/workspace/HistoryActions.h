#pragma once
// What the history window lets the user do, decided in one place: a pure
// function of what the window shows (a commit row current, a file row
// current) and of whether it is still loading.

#include <array>
#include <cstddef>

namespace pelto {

enum class THistoryAction : std::size_t {
  // The commits' pop-up menu
  BrowseFiles,
  CopyComment,
  EditComment,
  // The files' pop-up menu
  ShowChanges,
  ShowInformation,
  SaveContent,
  RevertChanges,
  RemoveFile,
  // The check box under the files
  ShowLinkedFiles,
  Count
};

// Everything the enabled state depends on.
struct THistoryContext {
  bool Busy = false;           // the window is still loading
  bool CommitCurrent = false;  // a commit row is current
  bool FileCurrent = false;    // a file row is current
};

class TEnabledHistoryActions {
 public:
  bool operator[](THistoryAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(THistoryAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(THistoryAction::Count)> enabled_{};
};

// The commit commands need a current commit, the file commands a current
// file; nothing runs while the window loads. Show Changes stays on for an
// inherited record (it then does nothing, as a double-click on it does).
TEnabledHistoryActions EnabledHistoryActions(const THistoryContext& context);

}  // namespace pelto
