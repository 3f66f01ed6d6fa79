/*
 * Checks access rights and adds execute permission on POSIX, using the effective IDs (AT_EACCESS)
 * for both checks.
 */
#include "platform/Access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto::platform {

bool IsDirectoryWritable(const std::string& dir) {
  if (dir.empty() || !DirectoryExists(dir)) return false;
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void SetExecutable(const std::string& path) {
  struct stat st {};
  // Copies each read bit down to the execute position, so mode 0644 becomes 0644 | 0111 = 0755.
  if (::stat(path.c_str(), &st) != 0 ||
      ::chmod(path.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0)
    throw EFileError(
        Format("Cannot make file \"%s\" executable. %s", path.c_str(), std::strerror(errno)));
}

bool IsExecutable(const std::string& path) {
  return FileExists(path) && ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace pelto::platform
