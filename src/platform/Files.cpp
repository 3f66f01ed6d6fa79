#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Errors.h"
#include "platform/Paths.h"

namespace pelto::platform {

namespace {

std::string SysMessage(int err) {
  return std::strerror(err);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
  throw EFileError(Format(what, path.c_str(), SysMessage(err).c_str()));
}

constexpr const char* kOpenError = "Cannot open file \"%s\". %s";
constexpr const char* kCreateError = "Cannot create file \"%s\". %s";
constexpr const char* kWriteError = "Cannot write file \"%s\". %s";

// ---- fault injection -----------------------------------------------------

struct FaultState {
  std::array<int, 4> failAt{0, 0, 0, 0};
  std::array<int, 4> count{0, 0, 0, 0};
  int crashAt = 0;
  int writes = 0;
  bool envRead = false;
};

FaultState& Faults() {
  static FaultState s;
  if (!s.envRead) {
    s.envRead = true;
    if (const char* env = std::getenv("PELTO_FAULT")) {
      std::string spec(env);
      const auto colon = spec.find(':');
      if (colon != std::string::npos) {
        const std::string kind = spec.substr(0, colon);
        const int n = std::atoi(spec.c_str() + colon + 1);
        if (kind == "write") s.failAt[0] = n;
        if (kind == "rename") s.failAt[1] = n;
        if (kind == "mkdir") s.failAt[2] = n;
        if (kind == "remove") s.failAt[3] = n;
        if (kind == "crash") s.crashAt = n;
      }
    }
  }
  return s;
}

// True when this operation is the one chosen to fail.
bool Injected(fault::Op op) {
  auto& s = Faults();
  const auto i = static_cast<size_t>(op);
  ++s.count[i];
  return s.failAt[i] > 0 && s.count[i] == s.failAt[i];
}

mode_t DefaultFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

FileTime FromTimestamp(const statx_timestamp& ts) {
  return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  const UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.Get());
}

}  // namespace

std::optional<FileInfo> StatPath(const std::string& path) {
  struct statx sx {};
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME |
                        STATX_CTIME | STATX_BTIME | STATX_INO;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return std::nullopt;
  FileInfo info;
  if (S_ISLNK(sx.stx_mode)) {
    info.IsSymlink = true;
    if (statx(AT_FDCWD, path.c_str(), 0, mask, &sx) != 0) return std::nullopt;
  }
  info.IsDirectory = S_ISDIR(sx.stx_mode);
  info.IsRegular = S_ISREG(sx.stx_mode);
  info.Identity = (static_cast<std::uint64_t>(sx.stx_dev_major) << 56) ^
                  (static_cast<std::uint64_t>(sx.stx_dev_minor) << 40) ^ sx.stx_ino;
  info.Size = sx.stx_size;
  info.Attributes = info.IsDirectory ? kAttrDirectory : kAttrArchive;
  if (!(sx.stx_mode & S_IWUSR)) info.Attributes |= kAttrReadOnly;
  const std::string_view base = BaseName(path);
  if (!base.empty() && base.front() == '.') info.Attributes |= kAttrHidden;
  info.LastWriteTime = FromTimestamp(sx.stx_mtime);
  info.LastAccessTime = FromTimestamp(sx.stx_atime);
  info.ChangeTime = FromTimestamp(sx.stx_ctime);
  info.CreationTime =
      (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : FromTimestamp(sx.stx_ctime);
  return info;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) Fail(kOpenError, path, errno);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode))
    Fail(kOpenError, path, S_ISDIR(st.st_mode) ? EISDIR : errno);
  // Exactly the size the file has; a file that grows while it is read is
  // read on in steps, and the result is trimmed to fit.
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  for (;;) {
    char probe[4096];
    const bool full = done == data.size();
    char* into = full ? probe : data.data() + done;
    const size_t room = full ? sizeof probe : data.size() - done;
    const ssize_t n = ::read(fd.Get(), into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(
          Format("Cannot read file \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
    }
    if (n == 0) break;
    if (full) data.append(probe, static_cast<size_t>(n));
    done += static_cast<size_t>(n);
  }
  if (done < data.size()) {
    data.resize(done);
    data.shrink_to_fit();
  }
  return data;
}

void ReadFileChunks(const std::string& path, const std::function<void(std::string_view)>& fn) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) Fail(kOpenError, path, errno);
  thread_local std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(
          Format("Cannot read file \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
    }
    if (n == 0) break;
    fn(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
}

std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t count) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) Fail(kOpenError, path, errno);
  std::string data(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd.Get(), data.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  auto& faults = Faults();
  tmp_ = ParentDirectory(path_) + "." + std::string(BaseName(path_)) + ".tmp-XXXXXX";
  if (Injected(fault::Op::Write)) Fail(kCreateError, path_, ENOSPC);
  fd_ = UniqueFd(::mkostemp(tmp_.data(), O_CLOEXEC));
  if (!fd_) Fail(kCreateError, path_, errno);
  struct stat old {};
  const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
  ::fchmod(fd_.Get(), mode);
  ++faults.writes;
  // A crash in the middle of this file: its first bytes, then gone.
  crashHere_ = faults.crashAt > 0 && faults.writes == faults.crashAt;
}

AtomicFile::~AtomicFile() {
  // Given up before Commit: the temporary file goes.
  if (fd_) {
    fd_.Reset();
    ::unlink(tmp_.c_str());
  }
}

void AtomicFile::Write(std::string_view data) {
  if (crashHere_) {
    WriteAll(fd_.Get(), data.substr(0, data.size() / 2));
    _exit(86);
  }
  if (!WriteAll(fd_.Get(), data)) Fail(kWriteError, path_, errno);
}

void AtomicFile::Commit() {
  if (crashHere_) _exit(86);
  if (::fsync(fd_.Get()) != 0) Fail(kWriteError, path_, errno);
  fd_.Reset();
  if (Injected(fault::Op::Rename) || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
    const int err = errno ? errno : EIO;
    ::unlink(tmp_.c_str());
    Fail(kCreateError, path_, err);
  }
  SyncDirectory(ParentDirectory(path_));
}

void WriteFileAtomic(const std::string& path, std::string_view data) {
  AtomicFile file(path);
  file.Write(data);
  file.Commit();
}

void CreateDirectories(const std::string& path) {
  if (path.empty() || DirectoryExists(path)) return;
  const std::string parent = ParentDirectory(path);
  if (!parent.empty() && parent != path) CreateDirectories(parent);
  if (Injected(fault::Op::CreateDirectory))
    throw EFileError(
        Format("Cannot create folder \"%s\". %s", path.c_str(), SysMessage(EIO).c_str()));
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw EFileError(
        Format("Cannot create folder \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
}

bool RemoveFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && Injected(fault::Op::Remove))
    errno = EIO;
  else if (::unlink(path.c_str()) == 0)
    return true;
  if (errno == ENOENT) return false;
  throw EFileError(
      Format("Cannot delete file \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
}

void MovePath(const std::string& from, const std::string& to) {
  if (Injected(fault::Op::Rename))
    throw EFileError(Format("Cannot move \"%s\" to \"%s\". %s", from.c_str(), to.c_str(),
                            SysMessage(EIO).c_str()));
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without RENAME_NOREPLACE: test, then move.
    if (PathExists(to)) {
      errno = EEXIST;
    } else {
      rc = ::rename(from.c_str(), to.c_str());
    }
  }
  if (rc != 0)
    throw EFileError(Format("Cannot move \"%s\" to \"%s\". %s", from.c_str(), to.c_str(),
                            SysMessage(errno).c_str()));
}

std::vector<DirEntry> ListDirectory(const std::string& path) {
  std::vector<DirEntry> out;
  // The stream holds a descriptor too: it is closed on every path out.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.c_str()), &::closedir);
  if (!d) return out;
  const std::string prefix = WithTrailingSeparator(path);
  while (dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    auto info = StatPath(prefix + std::string(name));
    if (!info) continue;  // vanished, or a dangling link
    out.push_back(DirEntry{std::string(name), *info});
  }
  return out;
}

namespace fault {
void FailNth(Op op, int n) {
  auto& s = Faults();
  s.failAt[static_cast<size_t>(op)] = n;
  s.count[static_cast<size_t>(op)] = 0;
}
void CrashAtNthWrite(int n) {
  auto& s = Faults();
  s.crashAt = n;
  s.writes = 0;
}
void Reset() {
  auto& s = Faults();
  s.failAt = {0, 0, 0, 0};
  s.count = {0, 0, 0, 0};
  s.crashAt = 0;
  s.writes = 0;
}
int Count(Op op) {
  return Faults().count[static_cast<size_t>(op)];
}
}  // namespace fault

}  // namespace pelto::platform

#include <filesystem>

namespace pelto::platform {

std::string MakeTempDirectory(const std::string& prefix) {
  std::string templ = TempDirectory() + prefix + "-XXXXXX";
  if (!::mkdtemp(templ.data()))
    throw EFileError(
        Format("Cannot create folder \"%s\". %s", templ.c_str(), std::strerror(errno)));
  return templ;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace pelto::platform
