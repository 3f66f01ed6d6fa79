#pragma once
// An owned file descriptor. It is closed when its owner goes, on every
// path out of a function, an exception included, so that no path can leak
// one; `Release` hands it on to whoever closes it then.

#include <utility>

namespace pelto::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd`; a negative value (a failed open) holds nothing.
  explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // The descriptor, still owned here; -1 when none is held.
  int Get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it; -1 when none was held.
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and takes `fd` instead. A failing
  // close is not reported: the descriptor is gone either way, and what was
  // written is made durable by fsync beforehand, not by close.
  void Reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace pelto::platform
