/*
 * Converts between repository names, which use '\' and are relative to a root, and absolute host
 * paths using '/', and refuses names that could lead outside the root. HostPath and
 * HostPathNoLinks both pass the name through IsSafeRelativeName before mapping separators;
 * HostPathNoLinks also refuses a symbolic link among the folders below the root. The remaining
 * helpers find the executable, current and temporary folders and make a per-user temporary folder.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Errors.h"

namespace pelto::platform {

std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || path.back() != kHostSeparator) path.push_back(kHostSeparator);
  return path;
}

std::string AbsolutePath(std::string_view path) {
  std::filesystem::path p{std::string(path)};
  if (p.is_relative()) p = std::filesystem::path(CurrentDirectory()) / p;
  // Example: current directory "/home/u" and "a/../b/" give "/home/u/b/" once normalised; the loop
  // below drops that trailing '/' but keeps a lone "/".
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == kHostSeparator) out.pop_back();
  return out;
}

std::string ParentDirectory(std::string_view dir) {
  std::string p(dir);
  while (!p.empty() && p.back() == kHostSeparator) p.pop_back();
  const auto cut = p.find_last_of(kHostSeparator);
  if (cut == std::string::npos) return {};
  // Example: "/a/b/" is trimmed to "/a/b" and cut to "/a/"; "/" is trimmed to empty and gives
  // empty.
  return p.substr(0, cut + 1);
}

bool IsSafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  // One pass: no empty, "." or ".." component, no NUL.
  std::size_t part = 0;
  bool dots = true;  // the component so far is dots alone
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      // A separator at the start, right after another, or after a "." or ".." component refuses
      // the name; three or more dots pass.
      if (part == 0 || (dots && part <= 2)) return false;
      part = 0;
      dots = true;
      continue;
    }
    if (c == '\0') return false;
    ++part;
    dots = dots && c == '.';
  }
  // The last component is checked here: "a/" leaves part at 0 and is refused.
  return part != 0 && !(dots && part <= 2);
}

void CheckRelativeName(std::string_view name) {
  if (!IsSafeRelativeName(name))
    throw EUnsafeName(Format("Unsafe file name in repository: \"%.*s\"",
                             static_cast<int>(name.size()), name.data()));
}

std::string HostPath(std::string_view rootDir, std::string_view name) {
  CheckRelativeName(name);
  std::string out(rootDir);
  out.reserve(out.size() + name.size());
  for (char c : name) out.push_back(c == '\\' ? kHostSeparator : c);
  return out;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, not its target; a missing path gives false.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string HostPathNoLinks(std::string_view rootDir, std::string_view name) {
  std::string path = HostPath(rootDir, name);
  // Scanning starts at the root's length, so neither the root's own trailing '/' nor the final
  // component is checked: for "/w/" and "a\b\c" it checks "/w/a" and "/w/a/b".
  for (size_t i = rootDir.size(); i < path.size(); ++i) {
    if (path[i] != kHostSeparator) continue;
    const std::string folder = path.substr(0, i);
    if (IsLink(folder))
      throw EUnsafeName(Format("\"%.*s\" leads through the link \"%s\"",
                               static_cast<int>(name.size()), name.data(), folder.c_str()));
  }
  return path;
}

std::string StoredName(std::string_view hostRelative) {
  std::string out(hostRelative);
  for (char& c : out)
    if (c == kHostSeparator) c = '\\';
  return out;
}

std::string_view BaseName(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string ExecutableDirectory() {
  return ParentDirectory(ExecutablePath());
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

std::string TempDirectory() {
  if (auto t = GetEnv("TMPDIR"); t && !t->empty()) return WithTrailingSeparator(*t);
  return "/tmp/";
}

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string PrivateTempFolder(std::string_view name) {
  // Example: name "pelto", uid 1000 and no TMPDIR give "/tmp/pelto-1000".
  const std::string dir = TempDirectory() + std::string(name) + "-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw EFileError(Format("Cannot create folder \"%s\". %s", dir.c_str(), std::strerror(errno)));
  struct stat st {};
  // An existing folder gets past mkdir through EEXIST; this check then refuses a link, a
  // non-folder or another user's folder.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw EFileError(Format("The temporary folder \"%s\" is not this user's own", dir.c_str()));
  return dir + kHostSeparator;
}

}  // namespace pelto::platform
