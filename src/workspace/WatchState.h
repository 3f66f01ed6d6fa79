#pragma once
// When the main window rescans by itself: it watches the working copy
// (platform/Watcher.h: the folders its last scan listed, ignored ones and
// the repository folder left out) and rescans
// - when it gets the focus back and something changed meanwhile, or
// - when changes have settled for kSettleMs while it is idle (no long work
//   running, no modal box, no menu open).
// When changes cannot be watched, it says so once (Notice()) and rescans
// whenever it gets the focus back.
//
// The window feeds it what happens (notices, the settle timer, the focus)
// and does the step each call answers; it decides nothing itself. The
// rescan it asks for is the one of the Rescan command.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "../platform/Watcher.h"

namespace pelto {

class TWorkspace;

class TWatchState {
 public:
  static constexpr int kSettleMs = 500;
  // More changed names than this make the rescan a whole one.
  static constexpr std::size_t kMostNames = 10000;

  // What the window does next.
  enum class TStep {
    Nothing,
    Settle,  // (re)start the settle timer: call Settled when it fires
    Rescan,  // rescan now (RescanScope says of what)
  };

  TWatchState();
  ~TWatchState();
  TWatchState(const TWatchState&) = delete;
  TWatchState& operator=(const TWatchState&) = delete;

  // After every change of what the workspace lists: watches the folders
  // of its last scan (a new project starts a new watcher), or nothing
  // while nothing is loaded. `maxWatches` limits the folders watched
  // (0: the system's limit alone).
  void Follow(const TWorkspace& workspace, std::size_t maxWatches = 0);
  // Watches nothing more and forgets what changed.
  void Stop();
  // The descriptor to wait on for notices; -1 when there is none.
  int Fd() const;

  // The descriptor is readable: reads its notices.
  TStep NoticesReady();
  // Notices to take in (what NoticesReady read, or a test's own).
  TStep Take(const platform::TWatchNotices& notices);
  // The settle timer fired: rescan when the window is idle, else try again
  // after another settle time.
  TStep Settled(bool idle);
  // The window got the focus back from another program.
  TStep FocusRegained(bool idle);

  // Something changed that no rescan has seen yet.
  bool Pending() const { return pending_; }
  // What the rescan starting now must look at again: every file when
  // Everything, else the names listed. Forgets them (the rescan sees them).
  struct TScope {
    bool Everything = false;
    std::vector<std::string> Names;
  };
  TScope TakeScope();

  // Changes are watched (a project is loaded and its notices can be had).
  bool Watching() const;
  // Why they are not, for the status bar, while a project is loaded:
  // "Changes are not watched: ...; the window rescans when it gets the
  // focus". Empty while they are watched or nothing is loaded.
  std::string Notice() const;

 private:
  void Failed(const std::string& why);

  std::string root_;
  std::unique_ptr<platform::TWatcher> watcher_;
  bool following_ = false;  // a project is loaded
  std::string failure_;     // why notices cannot be had for it
  bool pending_ = false;
  bool everything_ = false;
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

}  // namespace pelto
