/*
 * Finds the current user's home folder: HOME first, then the user database entry for the effective
 * user, then "/".
 */
#include "platform/UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/Paths.h"

namespace pelto::platform {

std::string HomeDirectory() {
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home;
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  // Only a successful lookup that found an entry with a non-empty folder counts.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return "/";
}

}  // namespace pelto::platform
