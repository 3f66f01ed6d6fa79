#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/Errors.h"
#include "platform/Mapping.h"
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
      std::string fault(env);
      const auto colon = fault.find(':');
      if (colon != std::string::npos) {
        const std::string kind = fault.substr(0, colon);
        const int n = std::atoi(fault.c_str() + colon + 1);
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

namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME |
                               STATX_CTIME | STATX_BTIME | STATX_INO;

FileInfo InfoFrom(const struct statx& sx, std::string_view baseName) {
  FileInfo info;
  info.IsDirectory = S_ISDIR(sx.stx_mode);
  info.IsRegular = S_ISREG(sx.stx_mode);
  info.Identity = (static_cast<std::uint64_t>(sx.stx_dev_major) << 56) ^
                  (static_cast<std::uint64_t>(sx.stx_dev_minor) << 40) ^ sx.stx_ino;
  info.Size = sx.stx_size;
  info.Attributes = info.IsDirectory ? kAttrDirectory : kAttrArchive;
  if (!(sx.stx_mode & S_IWUSR)) info.Attributes |= kAttrReadOnly;
  if (!baseName.empty() && baseName.front() == '.') info.Attributes |= kAttrHidden;
  info.LastWriteTime = FromTimestamp(sx.stx_mtime);
  info.LastAccessTime = FromTimestamp(sx.stx_atime);
  info.ChangeTime = FromTimestamp(sx.stx_ctime);
  info.CreationTime =
      (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : FromTimestamp(sx.stx_ctime);
  return info;
}

// ---- reading -------------------------------------------------------------

constexpr const char* kReadError = "Cannot read file \"%s\". %s";
// Tries at reading a file that keeps changing, before giving up on it.
constexpr int kReadTries = 5;

// Where a file is read from: the repository's and the program's own files,
// which are only ever replaced whole (a link to a regular file is
// followed), or the working copy, which anything may write at any time (a
// link is refused, never followed).
enum class Source { Own, Working };

using Descriptor = UniqueFd;

bool StatDescriptor(int fd, struct statx* sx) {
  return statx(fd, "", AT_EMPTY_PATH, kStatMask, sx) == 0;
}

[[noreturn]] void FailNotRegular(const std::string& path, unsigned mode) {
  const std::string why = S_ISDIR(mode) ? SysMessage(EISDIR)
                          : S_ISLNK(mode)
                              ? std::string("It is a symbolic link, which is not followed")
                              : std::string("It is not a regular file");
  throw EFileError(Format(kOpenError, path.c_str(), why.c_str()));
}

// Opens a regular file for reading, and describes it in `sx`. What is
// there is looked at first, since opening a device can act on it; opening
// does not block (a pipe would wait for a writer) and the descriptor is
// checked again, in case the name was replaced meanwhile.
// `at` and `name`: where the file is looked up from (AT_FDCWD and the path,
// or a folder's descriptor and a name in it); `path` names it in errors.
int OpenRegularAt(int at, const char* name, const std::string& path, Source source,
                  struct statx* sx) {
  struct statx pre {};
  const int lookFlags = source == Source::Own ? 0 : AT_SYMLINK_NOFOLLOW;
  if (statx(at, name, lookFlags, STATX_TYPE, &pre) == 0 && !S_ISREG(pre.stx_mode))
    FailNotRegular(path, pre.stx_mode);
  const int flags =
      O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (source == Source::Working ? O_NOFOLLOW : 0);
  UniqueFd fd(::openat(at, name, flags));
  if (!fd) {
    if (errno == ELOOP && source == Source::Working) FailNotRegular(path, S_IFLNK);
    Fail(kOpenError, path, errno);
  }
  if (!StatDescriptor(fd.Get(), sx)) Fail(kOpenError, path, errno);
  if (!S_ISREG(sx->stx_mode)) FailNotRegular(path, sx->stx_mode);
  return fd.Release();
}

int OpenRegular(const std::string& path, Source source, struct statx* sx) {
  return OpenRegularAt(AT_FDCWD, path.c_str(), path, source, sx);
}

bool SameState(const struct statx& a, const struct statx& b) {
  return a.stx_size == b.stx_size && a.stx_mtime.tv_sec == b.stx_mtime.tv_sec &&
         a.stx_mtime.tv_nsec == b.stx_mtime.tv_nsec && a.stx_ctime.tv_sec == b.stx_ctime.tv_sec &&
         a.stx_ctime.tv_nsec == b.stx_ctime.tv_nsec;
}

// How long ago the file's inode last changed (a write, or a change of its
// times or mode), by the clock its times are stamped with. Unlike the
// last-write time, no tool can set it.
std::chrono::nanoseconds SinceChange(const struct statx& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::chrono::seconds(now.tv_sec - st.stx_ctime.tv_sec) +
         std::chrono::nanoseconds(static_cast<std::int64_t>(now.tv_nsec) - st.stx_ctime.tv_nsec);
}

// A file's times are stamped when a write begins, and only to the tick of
// a coarse clock: a write that began just before a read, or begins in the
// same tick as the last one, leaves them as they were. A working file is
// therefore read only once it has been still for a moment: past the tick
// of its last stamp, and longer than one write over the whole file takes
// (a write that makes it longer changes its size as it goes). One changed
// in the last two seconds (a long write could still be going on) is read a
// second time to see that the bytes stayed the same.
constexpr auto kStillAtMost = std::chrono::milliseconds(20);
constexpr auto kRereadWithin = std::chrono::seconds(2);

// The tick of the clock file times are stamped with.
std::chrono::nanoseconds StampTick() {
  static const std::chrono::nanoseconds tick = [] {
    timespec res{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &res) != 0)
      return std::chrono::nanoseconds(kStillAtMost);
    return std::chrono::nanoseconds(std::chrono::seconds(res.tv_sec) +
                                    std::chrono::nanoseconds(res.tv_nsec));
  }();
  return tick;
}

// How long a file of `size` bytes must have been still to be read: its
// stamp's tick and a margin for the clock's update, and a write of the
// whole file at 256 MB/s, a slow copy into the page cache.
std::chrono::nanoseconds StillFor(std::uint64_t size) {
  const auto needed = StampTick() + std::chrono::milliseconds(2) +
                      std::chrono::nanoseconds(std::min<std::uint64_t>(size, 1ULL << 40) * 4);
  return std::min<std::chrono::nanoseconds>(needed, kStillAtMost);
}

// Runs `body` on the opened file until one run saw the file unchanged from
// start to end, so that a file written while it is read is never taken as
// a mix of old and new bytes. A working file is read once it has been
// still for a moment, and `confirm` (when given) reads one that changed in
// the last seconds again and answers whether the bytes were the same. The
// file is opened again for every try, so that a file replaced meanwhile is
// read as it is now.
void ReadStable(const std::string& path, Source source, FileInfo* seen,
                const std::function<void(int fd, const struct statx& st)>& body,
                const std::function<bool(int fd)>& confirm = {}) {
  for (int attempt = 1;; ++attempt) {
    struct statx before {};
    Descriptor fd(OpenRegular(path, source, &before));
    bool same = true;
    if (source == Source::Working) {
      const auto since = SinceChange(before);
      const auto still = StillFor(before.stx_size);
      if (since < still) {
        // A change time ahead of the clock (the clock was set back) is
        // waited out once, not for ever.
        std::this_thread::sleep_for(since < std::chrono::nanoseconds(0) ? still : still - since);
        struct statx now {};
        if (!StatDescriptor(fd.Get(), &now)) Fail(kReadError, path, errno);
        same = SameState(before, now);
      }
    }
    struct statx after {};
    if (same) {
      body(fd.Get(), before);
      if (!StatDescriptor(fd.Get(), &after)) Fail(kReadError, path, errno);
      same = SameState(before, after);
    }
    if (same && confirm && SinceChange(after) < kRereadWithin) {
      same = confirm(fd.Get());
      if (same && !StatDescriptor(fd.Get(), &after)) Fail(kReadError, path, errno);
      same = same && SameState(before, after);
    }
    if (same) {
      if (seen) *seen = InfoFrom(after, BaseName(path));
      return;
    }
    if (attempt == kReadTries)
      throw EFileError(
          Format("Cannot read file \"%s\". It kept changing while it was read", path.c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

// Reads up to `room` bytes from `offset`; EINTR is retried. Raises on an
// error.
size_t ReadSome(int fd, char* into, size_t room, std::uint64_t offset, const std::string& path) {
  for (;;) {
    const ssize_t n = ::pread(fd, into, room, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) Fail(kReadError, path, errno);
  }
}

std::string ReadWhole(const std::string& path, Source source, std::uint64_t maxSize,
                      FileInfo* seen) {
  std::string data;
  auto read = [&](int fd, const struct statx& st) {
    if (st.stx_size > maxSize) Fail(kReadError, path, EFBIG);
    // Exactly the size the file has; a file that grows while it is read
    // (one of /proc) is read on in steps, and the result is trimmed to fit.
    data.assign(static_cast<size_t>(st.stx_size), '\0');
    size_t done = 0;
    for (;;) {
      char probe[4096];
      const bool full = done == data.size();
      char* into = full ? probe : data.data() + done;
      const size_t room = full ? sizeof probe : data.size() - done;
      const size_t n = ReadSome(fd, into, room, done, path);
      if (n == 0) break;
      if (full) data.append(probe, n);
      done += n;
      if (done > maxSize) Fail(kReadError, path, EFBIG);
    }
    if (done < data.size()) {
      data.resize(done);
      data.shrink_to_fit();
    }
  };
  auto again = [&](int fd) {
    thread_local std::string buffer(1 << 20, '\0');
    std::uint64_t done = 0;
    for (;;) {
      const size_t n = ReadSome(fd, buffer.data(), buffer.size(), done, path);
      if (n == 0) return done == data.size();
      if (done + n > data.size() || data.compare(done, n, buffer.data(), n) != 0) return false;
      done += n;
    }
  };
  if (source == Source::Working)
    ReadStable(path, source, seen, read, again);
  else
    ReadStable(path, source, seen, read);
  return data;
}

}  // namespace

std::optional<FileInfo> StatPath(const std::string& path) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kStatMask, &sx) != 0) return std::nullopt;
  bool link = false;
  if (S_ISLNK(sx.stx_mode)) {
    link = true;
    if (statx(AT_FDCWD, path.c_str(), 0, kStatMask, &sx) != 0) return std::nullopt;
  }
  FileInfo info = InfoFrom(sx, BaseName(path));
  info.IsSymlink = link;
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

std::string ReadFile(const std::string& path, std::uint64_t maxSize) {
  return ReadWhole(path, Source::Own, maxSize, nullptr);
}

std::string ReadWorkingFile(const std::string& path, FileInfo* seen) {
  return ReadWhole(path, Source::Working, kNoSizeLimit, seen);
}

void ReadWorkingFileChunks(const std::string& path, const std::function<void()>& start,
                           const std::function<void(std::string_view)>& piece, FileInfo* seen) {
  // As large as the files read so far need, up to a megabyte: a scan
  // reading a few small files touches no megabyte of memory per thread.
  thread_local std::unique_ptr<char[]> buffer;
  thread_local std::size_t room = 0;
  // No second reading: a hash of a mix of two versions matches no stored
  // digest, and the file is then read whole.
  ReadStable(path, Source::Working, seen, [&](int fd, const struct statx& st) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::bit_ceil(std::clamp<std::uint64_t>(st.stx_size + 1, 16 << 10, 1 << 20)));
    if (room < wanted) {
      buffer = std::make_unique_for_overwrite<char[]>(wanted);
      room = wanted;
    }
    start();
    std::uint64_t done = 0;
    while (const size_t n = ReadSome(fd, buffer.get(), room, done, path)) {
      piece(std::string_view(buffer.get(), n));
      done += n;
    }
  });
}

WorkingFileReader::WorkingFileReader(std::string path) : path_(std::move(path)) {
  struct statx st {};
  fd_ = UniqueFd(OpenRegular(path_, Source::Working, &st));
  size_ = st.stx_size;
}

std::string_view WorkingFileReader::Next() {
  if (buffer_.empty())
    buffer_.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(size_, 4096, 1 << 20)));
  const size_t n = ReadSome(fd_.Get(), buffer_.data(), buffer_.size(), offset_, path_);
  offset_ += n;
  return std::string_view(buffer_.data(), n);
}

UniqueFd OpenOwnFile(const std::string& path, std::uint64_t* size) {
  struct statx st {};
  UniqueFd fd(OpenRegular(path, Source::Own, &st));
  *size = st.stx_size;
  return fd;
}

std::string ReadRange(const UniqueFd& fd, std::uint64_t offset, std::size_t count,
                      const std::string& path) {
  std::string data(count, '\0');
  size_t done = 0;
  while (done < count) {
    const size_t n = ReadSome(fd.Get(), data.data() + done, count - done, offset + done, path);
    if (n == 0) break;
    done += n;
  }
  data.resize(done);
  return data;
}

std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::uint64_t size = 0;
  return ReadRange(OpenOwnFile(path, &size), offset, count, path);
}

FolderReader::FolderReader(const std::string& folder)
    : prefix_(WithTrailingSeparator(folder)),
      fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::string FolderReader::ReadFileRange(const std::string& path, std::uint64_t offset,
                                        std::size_t count) const {
  const bool inFolder = fd_ && path.size() > prefix_.size() && path.starts_with(prefix_) &&
                        path.find('/', prefix_.size()) == std::string::npos;
  if (!inFolder) return platform::ReadFileRange(path, offset, count);
  struct statx st {};
  const UniqueFd fd(
      OpenRegularAt(fd_.Get(), path.c_str() + prefix_.size(), path, Source::Own, &st));
  return ReadRange(fd, offset, count, path);
}

namespace {

bool SameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

}  // namespace

AtomicFile::AtomicFile(std::string path, const std::string& stagingDir) : path_(std::move(path)) {
  auto& faults = Faults();
  const std::string beside = ParentDirectory(path_);
  const std::string folder = !stagingDir.empty() && SameFileSystem(stagingDir, beside)
                                 ? WithTrailingSeparator(stagingDir)
                                 : beside;
  tmp_ = folder + "." + std::string(BaseName(path_)) + ".pelto-tmp-XXXXXX";
  if (Injected(fault::Op::Write)) Fail(kCreateError, path_, ENOSPC);
  fd_ = UniqueFd(::mkostemp(tmp_.data(), O_CLOEXEC));
  if (!fd_) Fail(kCreateError, path_, errno);
  struct stat old {};
  const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
  ::fchmod(fd_.Get(), mode);
  ++faults.writes;
  // A crash in the middle of this file: its first bytes, then gone.
  crashHere_ = faults.crashAt > 0 && faults.writes == faults.crashAt;
  torn_ = TornMappings();
}

AtomicFile::~AtomicFile() {
  // Given up before Commit: the temporary file goes.
  if (fd_ || closed_) {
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

void AtomicFile::CopyFrom(const std::string& source, std::uint64_t offset, std::uint64_t count) {
  const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) Fail(kOpenError, source, errno);
  // A crash in the middle of this file: half of it, then gone.
  if (crashHere_) count /= 2;
  auto from = static_cast<off_t>(offset);
  while (count > 0) {
    const ssize_t n = ::copy_file_range(in.Get(), &from, fd_.Get(), nullptr, count, 0);
    if (n > 0) {
      count -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0)
      throw EFileError(Format(kReadError, source.c_str(), "It ends before the bytes to copy"));
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
      Fail(kWriteError, path_, errno);
    // Not between these file systems: through a buffer.
    std::string buffer(1 << 20, '\0');
    while (count > 0) {
      const size_t r = ReadSome(in.Get(), buffer.data(),
                                static_cast<size_t>(std::min<std::uint64_t>(count, buffer.size())),
                                static_cast<std::uint64_t>(from), source);
      if (r == 0)
        throw EFileError(Format(kReadError, source.c_str(), "It ends before the bytes to copy"));
      if (!WriteAll(fd_.Get(), std::string_view(buffer.data(), r))) Fail(kWriteError, path_, errno);
      from += static_cast<off_t>(r);
      count -= r;
    }
  }
  if (crashHere_) _exit(86);
}

void AtomicFile::Skip(std::uint64_t count) {
  if (::lseek(fd_.Get(), static_cast<off_t>(count), SEEK_CUR) < 0) Fail(kWriteError, path_, errno);
}

void AtomicFile::WriteAt(std::uint64_t offset, std::string_view data) {
  if (crashHere_) {
    WriteAll(fd_.Get(), data.substr(0, data.size() / 2));
    _exit(86);
  }
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_.Get(), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(kWriteError, path_, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

void AtomicFile::ReadBack(const std::function<void(std::string_view)>& sink) const {
  std::string buffer(1 << 20, '\0');
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_.Get(), buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw EFileError(
          Format("Cannot read file \"%s\". %s", tmp_.c_str(), SysMessage(errno).c_str()));
    if (n == 0) return;
    sink(std::string_view(buffer.data(), static_cast<size_t>(n)));
    at += n;
  }
}

void AtomicFile::Commit() {
  Finish(true);
}

void AtomicFile::CommitNew() {
  Finish(false);
}

namespace {

// Renames `from` to `to` unless `to` exists (EEXIST then).
int RenameNoReplace(const char* from, const char* to) {
  const int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
  // A file system without RENAME_NOREPLACE: a hard link is never made
  // over an existing name.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

void AtomicFile::Finish(bool replace) {
  if (crashHere_) _exit(86);
  // What was written may hold zeros read for the lost bytes of a file cut
  // short meanwhile: given up, never put in place.
  CheckNoTornMappingSince(torn_);
  if (::fsync(fd_.Get()) != 0) Fail(kWriteError, path_, errno);
  fd_.Reset();
  errno = 0;
  const bool failed =
      Injected(fault::Op::Rename) || (replace ? ::rename(tmp_.c_str(), path_.c_str())
                                              : RenameNoReplace(tmp_.c_str(), path_.c_str())) != 0;
  if (failed) {
    const int err = errno ? errno : EIO;
    ::unlink(tmp_.c_str());
    Fail(kCreateError, path_, err);
  }
  SyncDirectory(ParentDirectory(path_));
}

void AtomicFile::Close() {
  if (crashHere_) _exit(86);
  fd_.Reset();
  closed_ = true;
}

void AtomicFile::CommitTogether(std::span<AtomicFile* const> files, bool replace) {
  // One sync per file system (a working copy may hold a mount), where one
  // fsync per file would wait for the disk once per file.
  std::vector<dev_t> synced;
  for (AtomicFile* f : files) {
    struct stat st {};
    if (!f->closed_ || ::stat(f->tmp_.c_str(), &st) != 0) Fail(kWriteError, f->path_, EIO);
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    const UniqueFd fd(::open(f->tmp_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::syncfs(fd.Get()) != 0) Fail(kWriteError, f->path_, fd ? errno : EIO);
    synced.push_back(st.st_dev);
  }
  std::vector<std::string> folders;
  for (AtomicFile* f : files) {
    errno = 0;
    if (Injected(fault::Op::Rename) ||
        (replace ? ::rename(f->tmp_.c_str(), f->path_.c_str())
                 : RenameNoReplace(f->tmp_.c_str(), f->path_.c_str())) != 0) {
      const int err = errno ? errno : EIO;
      for (const std::string& dir : folders) SyncDirectory(dir);
      Fail(kCreateError, f->path_, err);
    }
    f->closed_ = false;
    std::string dir = ParentDirectory(f->path_);
    if (std::find(folders.begin(), folders.end(), dir) == folders.end())
      folders.push_back(std::move(dir));
  }
  for (const std::string& dir : folders) SyncDirectory(dir);
}

void WriteFileAtomic(const std::string& path, std::string_view data) {
  AtomicFile file(path);
  file.Write(data);
  file.Commit();
}

namespace {

void MakeDirectories(const std::string& path, std::vector<std::string>& made) {
  if (path.empty() || DirectoryExists(path)) return;
  const std::string parent = ParentDirectory(path);
  if (!parent.empty() && parent != path) MakeDirectories(parent, made);
  if (Injected(fault::Op::CreateDirectory))
    throw EFileError(
        Format("Cannot create folder \"%s\". %s", path.c_str(), SysMessage(EIO).c_str()));
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return;
    throw EFileError(
        Format("Cannot create folder \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
  }
  made.push_back(path);
  // The new folder is an entry of its parent: without this a power loss
  // could take it, and whatever is written into it, away again.
  SyncDirectory(parent);
}

}  // namespace

void CreateDirectories(const std::string& path) {
  std::vector<std::string> made;
  MakeDirectories(path, made);
}

std::vector<std::string> CreateDirectoriesReporting(const std::string& path) {
  std::vector<std::string> made;
  try {
    MakeDirectories(path, made);
  } catch (...) {
    RemoveEmptyDirectories(made);
    throw;
  }
  return made;
}

void RemoveEmptyDirectories(const std::vector<std::string>& made) noexcept {
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (::rmdir(it->c_str()) != 0) return;
}

void RemoveEmptyFolders(const std::string& folder, const std::string& root) noexcept {
  const std::string top = WithTrailingSeparator(root);
  std::string at = WithTrailingSeparator(folder);
  // Only folders below the root.
  while (at.size() > top.size() && at.starts_with(top)) {
    at.pop_back();
    if (::rmdir(at.c_str()) != 0) return;
    const std::string parent = ParentDirectory(at);
    try {
      SyncDirectory(parent);
    } catch (...) {
      // Empty folders left or not: nothing depends on them.
    }
    at = WithTrailingSeparator(parent);
  }
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::string_view kMark = ".pelto-tmp-";
  return name.size() > kMark.size() + 6 && name.front() == '.' &&
         name.substr(name.size() - 6 - kMark.size(), kMark.size()) == kMark;
}

void RemoveTemporaryFiles(const std::string& dir, bool everything) noexcept {
  try {
    const std::string folder = WithTrailingSeparator(dir);
    for (const std::string& name : ListNames(dir))
      if (everything || IsTemporaryFileName(name)) ::unlink((folder + name).c_str());
  } catch (const EPeltoError&) {
    // A folder that cannot be listed keeps what it holds until next time.
  }
}

bool RemoveFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && Injected(fault::Op::Remove))
    errno = EIO;
  else if (::unlink(path.c_str()) == 0) {
    // Durable: a file that a rule depends on being gone stays gone.
    SyncDirectory(ParentDirectory(path));
    return true;
  }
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
  // Durable in both folders: a move is the point of a journal.
  const std::string fromParent = ParentDirectory(from), toParent = ParentDirectory(to);
  SyncDirectory(toParent);
  if (fromParent != toParent) SyncDirectory(fromParent);
}

std::string MakeTemporaryFolderBeside(const std::string& path) {
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  std::string templ =
      ParentDirectory(bare) + "." + std::string(BaseName(bare)) + ".pelto-tmp-XXXXXX";
  if (Injected(fault::Op::CreateDirectory) || !::mkdtemp(templ.data()))
    throw EFileError(Format("Cannot create folder \"%s\". %s", templ.c_str(),
                            SysMessage(errno ? errno : EIO).c_str()));
  return templ;
}

void RemoveFolderWhole(const std::string& path) {
  const std::string aside = MakeTemporaryFolderBeside(path);
  ::rmdir(aside.c_str());
  try {
    MovePath(path, aside);
  } catch (...) {
    ::rmdir(aside.c_str());
    throw;
  }
  RemoveTree(aside);
}

std::vector<DirEntry> ListDirectory(const std::string& path) {
  std::vector<DirEntry> out;
  ListDirectory(path, out);
  return out;
}

void ListDirectory(const std::string& path, std::vector<DirEntry>& out) {
  ListDirectory(path, out, nullptr);
}

void ListDirectory(const std::string& path, std::vector<DirEntry>& out,
                   const std::function<bool(std::string_view)>& wanted) {
  auto fail = [&](int err) {
    throw EFileError(
        Format("Cannot read folder \"%s\". %s", path.c_str(), SysMessage(err).c_str()));
  };
  out.clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // gone, or never a folder
    fail(errno);
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{d};
  const int dirFd = ::dirfd(d);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      if (errno != 0) fail(errno);
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || (wanted && !wanted(name))) continue;
    struct statx sx {};
    if (statx(dirFd, e->d_name, AT_SYMLINK_NOFOLLOW, kStatMask, &sx) != 0) {
      if (errno == ENOENT) continue;  // deleted meanwhile
      fail(errno);                    // a folder that may be listed but not entered
    }
    DirEntry entry{std::string(name), {}};
    if (S_ISLNK(sx.stx_mode)) {
      // Described by its target where there is one; a dangling link is
      // only a link.
      struct statx target {};
      if (statx(dirFd, e->d_name, 0, kStatMask, &target) == 0) entry.Info = InfoFrom(target, name);
      entry.Info.IsSymlink = true;
    } else {
      entry.Info = InfoFrom(sx, name);
    }
    out.push_back(std::move(entry));
  }
}

std::vector<std::string> ListNames(const std::string& path) {
  std::vector<std::string> out;
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return out;
    throw EFileError(
        Format("Cannot read folder \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{d};
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      if (errno != 0)
        throw EFileError(
            Format("Cannot read folder \"%s\". %s", path.c_str(), SysMessage(errno).c_str()));
      break;
    }
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") out.emplace_back(name);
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
