#include "platform/Lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Errors.h"
#include "platform/Fd.h"

namespace pelto::platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
  throw EFileError(Format(what, path.c_str(), std::strerror(err)));
}

// The lock file, opened for locking only: no byte of it is ever read or
// written. Minus one when it is missing and cannot be created because the
// folder may not be written.
UniqueFd OpenLockFile(const std::string& path, LockMode mode) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (;;) {
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd && errno == ENOENT) {
      fd.Reset(::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666));
      if (!fd && errno == EEXIST) continue;  // created by another meanwhile
      if (!fd && mode == LockMode::Shared && (errno == EACCES || errno == EROFS || errno == EPERM))
        return UniqueFd();
      if (!fd) Fail("Cannot create file \"%s\". %s", path, errno);
    }
    if (!fd) Fail("Cannot open file \"%s\". %s", path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
      throw EFileError(Format("Cannot open file \"%s\". It is not a regular file", path.c_str()));
    return fd;
  }
}

}  // namespace

std::chrono::milliseconds DefaultLockWait() {
  if (const char* env = std::getenv("PELTO_LOCK_WAIT_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(env, &end, 10);
    if (end != env && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::seconds(10);
}

namespace {

// Whether the open lock file is still the file at `path`: one removed (or
// replaced) after it was opened locks out nobody who opens the path now.
bool StillAtPath(const UniqueFd& fd, const std::string& path) {
  struct stat held {
  }, there{};
  return ::fstat(fd.Get(), &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

}  // namespace

LockFile::LockFile(std::string path, LockMode mode, std::chrono::milliseconds wait) {
  const int how = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    fd_ = OpenLockFile(path, mode);
    if (!fd_) return;
    bool locked = false;
    for (;;) {
      if (::flock(fd_.Get(), how | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      const int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) {
        fd_.Reset();
        Fail("Cannot lock file \"%s\". %s", path, err);
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (!locked) break;
    // Locked: but when the file was removed meanwhile, whoever opens the
    // path now gets another file and another lock. The lock is taken again
    // on the file that is there.
    if (StillAtPath(fd_, path)) return;
    fd_.Reset();
  }
  // Only a writer keeps a shared lock out: when a shared one can be had
  // now, the holders are readers.
  bool readers = false;
  if (mode == LockMode::Exclusive && ::flock(fd_.Get(), LOCK_SH | LOCK_NB) == 0) {
    readers = true;
    ::flock(fd_.Get(), LOCK_UN);
  }
  fd_.Reset();
  throw EBusyError(readers ? "The repository is busy: another Pelto process is reading it"
                           : "The repository is busy: another Pelto process is writing to it");
}

// The kernel lets go of the lock with the descriptor.
LockFile::~LockFile() = default;

}  // namespace pelto::platform
