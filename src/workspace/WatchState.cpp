#include "workspace/WatchState.h"

#include "workspace/Workspace.h"

namespace pelto {

TWatchState::TWatchState() = default;
TWatchState::~TWatchState() = default;

void TWatchState::Follow(const TWorkspace& workspace, std::size_t maxWatches) {
  if (!workspace.IsLoaded()) {
    // A failed scan leaves nothing to keep up to date (and rescanning it
    // by itself would repeat its failure): the user rescans.
    Stop();
    return;
  }
  if (!watcher_ || root_ != workspace.ProjectDir()) {
    Stop();
    root_ = workspace.ProjectDir();
    platform::TWatcherOptions options;
    // The workspace outlives this state (its owner declares it first).
    options.Excluded = [&workspace](std::string_view bareName) {
      return workspace.IgnoredName(bareName);
    };
    options.MaxWatches = maxWatches;
    watcher_ = std::make_unique<platform::TWatcher>(root_, std::move(options));
  }
  following_ = true;
  if (!watcher_->Failed()) watcher_->Watch(workspace.ScannedFolders());
  if (watcher_->Failed()) Failed(watcher_->Failure());
}

void TWatchState::Stop() {
  watcher_.reset();
  root_.clear();
  following_ = false;
  failure_.clear();
  pending_ = false;
  everything_ = false;
  names_.clear();
  seen_.clear();
}

int TWatchState::Fd() const {
  return watcher_ ? watcher_->Fd() : -1;
}

void TWatchState::Failed(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

TWatchState::TStep TWatchState::NoticesReady() {
  if (!watcher_) return TStep::Nothing;
  const platform::TWatchNotices notices = watcher_->Drain();
  if (watcher_->Failed()) Failed(watcher_->Failure());
  return Take(notices);
}

TWatchState::TStep TWatchState::Take(const platform::TWatchNotices& notices) {
  if (!following_ || notices.Empty()) return TStep::Nothing;
  pending_ = true;
  everything_ = everything_ || notices.Everything;
  for (const std::string& name : notices.Names)
    if (!everything_ && seen_.insert(name).second) names_.push_back(name);
  // Past so many names a whole scan is the quicker one; once everything is
  // to be looked at, the names say nothing more.
  if (names_.size() > kMostNames) everything_ = true;
  if (everything_) {
    names_.clear();
    seen_.clear();
  }
  return TStep::Settle;
}

TWatchState::TStep TWatchState::Settled(bool idle) {
  if (!following_ || !pending_) return TStep::Nothing;
  return idle ? TStep::Rescan : TStep::Settle;
}

TWatchState::TStep TWatchState::FocusRegained(bool idle) {
  if (!following_) return TStep::Nothing;
  // Without notices anything may have changed while the focus was away.
  if (!pending_ && failure_.empty()) return TStep::Nothing;
  if (idle) return TStep::Rescan;
  return pending_ ? TStep::Settle : TStep::Nothing;
}

TWatchState::TScope TWatchState::TakeScope() {
  TScope scope;
  scope.Everything = everything_ || !failure_.empty();
  if (!scope.Everything) scope.Names = std::move(names_);
  names_.clear();
  seen_.clear();
  pending_ = false;
  everything_ = false;
  return scope;
}

bool TWatchState::Watching() const {
  return following_ && failure_.empty();
}

std::string TWatchState::Notice() const {
  if (!following_ || failure_.empty()) return {};
  return "Changes are not watched: " + failure_ + "; the window rescans when it gets the focus";
}

}  // namespace pelto
