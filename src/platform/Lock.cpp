#include "platform/Lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Fd.h"
#include "platform/Files.h"

namespace pelto::platform {

namespace {

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// Whether the holder written in a lock file is a process that still runs
// on this host. An unreadable lock counts as held, unless it is old enough
// to be the leftover of a crash between creating and writing it.
bool HolderAlive(const std::string& path, long* pid) {
  std::string text;
  try {
    text = ReadFile(path);
  } catch (const EFileError&) {
    return false;  // gone meanwhile
  }
  const auto nl = text.find('\n');
  *pid = std::atol(text.c_str());
  const std::string host = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  if (*pid <= 0) {
    const auto info = StatPath(path);
    return info && NowFileTime() - info->LastWriteTime < 10ULL * 10000000ULL;
  }
  if (!host.empty() && host != HostName() + "\n" && host != HostName()) return true;
  return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
}

}  // namespace

LockFile::LockFile(std::string path) : path_(std::move(path)) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd) {
      const std::string text = std::to_string(::getpid()) + "\n" + HostName() + "\n";
      const bool ok =
          ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
      fd.Reset();
      if (!ok) {
        ::unlink(path_.c_str());
        throw EFileError(Format("Cannot create file \"%s\". %s", path_.c_str(), std::strerror(errno)));
      }
      return;
    }
    if (errno != EEXIST)
      throw EFileError(Format("Cannot create file \"%s\". %s", path_.c_str(), std::strerror(errno)));
    long pid = 0;
    if (HolderAlive(path_, &pid)) {
      path_.clear();
      throw EBusyError(Format("The repository is busy: another Pelto process (%ld) is writing to it",
                              pid));
    }
    ::unlink(path_.c_str());  // left by a process that is gone
  }
  path_.clear();
  throw EBusyError("The repository is busy: its lock could not be taken");
}

LockFile::~LockFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace pelto::platform
