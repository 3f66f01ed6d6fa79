#pragma once
// The kernel's notices of changes in a working copy (inotify), for a window
// that keeps its lists up to date by itself.
//
// The watcher watches the folders it is given (the ones a scan listed,
// ignored ones left out) and, by itself, every folder created or moved in
// below them later. It never follows a symbolic link: a link to a folder
// is reported as an entry that changed, and nothing inside its target is
// watched. Notices are read without blocking (the descriptor is
// non-blocking) whenever the caller's event loop sees it readable.
//
// When notices cannot be had (the system's limit of watches or of watchers
// is reached, the kernel dropped notices because its queue overflowed, a
// network file system that sends none for changes made elsewhere), the
// watcher says so: the caller then takes everything as possibly changed.
// After a failure the watcher holds nothing and reports nothing more.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Fd.h"

namespace pelto::platform {

// What changed since the last drain.
struct TWatchNotices {
  // Stored names below the root ("sub\file.txt"; a folder by its own name),
  // each once, in the order the notices came.
  std::vector<std::string> Names;
  // Notices were lost (the kernel's queue overflowed) or watching stopped:
  // anything may have changed.
  bool Everything = false;
  bool Empty() const { return Names.empty() && !Everything; }
};

struct TWatcherOptions {
  // Entries left out by their bare name (the repository folder, the
  // ignore patterns): neither reported nor, for a folder, watched.
  std::function<bool(std::string_view bareName)> Excluded;
  // The most folders watched; past it watching fails as at the system's
  // limit. 0: the system's limit alone. (Tests simulate the limit with it.)
  std::size_t MaxWatches = 0;
};

class TWatcher {
 public:
  // Starts watching nothing under `root` (a host folder). Never raises:
  // what fails is told by Failure().
  explicit TWatcher(std::string root, TWatcherOptions options = {});
  ~TWatcher();
  TWatcher(const TWatcher&) = delete;
  TWatcher& operator=(const TWatcher&) = delete;

  // The descriptor to wait on for reading; -1 once watching failed.
  int Fd() const { return fd_.Get(); }
  // Why changes are not watched ("the system's limit of watched folders
  // is reached"); empty while they are.
  const std::string& Failure() const { return failure_; }
  bool Failed() const { return !failure_.empty(); }

  // Watches exactly `folders` (stored names below the root, "" the root
  // itself) and the folders created since under them: watches of folders
  // not named are dropped, missing ones added. A folder that is gone by now
  // is left out.
  void Watch(std::span<const std::string> folders);
  // The number of folders watched.
  std::size_t Count() const { return byWd_.size(); }

  // Reads every notice waiting, without blocking. A folder created or moved
  // in is watched from now on, with the folders already inside it.
  TWatchNotices Drain();

 private:
  bool Add(const std::string& folder);
  // Adds `folder` and every folder below it, not through links.
  void AddTree(const std::string& folder);
  // Drops the watches of `folder` and of everything below it.
  void RemoveTree(const std::string& folder);
  void Fail(std::string why);
  void Note(TWatchNotices& out, std::string name);

  std::string root_;  // with a trailing '/'
  TWatcherOptions options_;
  UniqueFd fd_;
  std::string failure_;
  std::unordered_map<int, std::string> byWd_;
  std::unordered_map<std::string, int> byName_;
  std::unordered_set<std::string> noted_;  // the names of the drain under way
};

}  // namespace pelto::platform
