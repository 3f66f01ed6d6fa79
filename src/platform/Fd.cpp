#include "platform/Fd.h"

#include <unistd.h>

namespace pelto::platform {

void UniqueFd::Reset(int fd) noexcept {
  // Not retried on EINTR: on Linux the descriptor is released even then,
  // and a second close could hit one another thread has just opened.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd < 0 ? -1 : fd;
}

}  // namespace pelto::platform
