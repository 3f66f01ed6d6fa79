#pragma once
// Whole-file reads, crash-safe whole-file writes, folders and metadata.
// Paths here are host paths.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Fd.h"
#include "Time.h"

namespace pelto::platform {

// Attribute bits in the stored (Windows) form, synthesised from the host.
enum : std::uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,  // a regular file
};

struct FileInfo {
  bool IsDirectory = false;
  bool IsRegular = false;      // a plain file (not a pipe, socket or device)
  bool IsSymlink = false;      // the entry itself is a link (the rest describes its target)
  std::uint64_t Identity = 0;  // device and inode: which file this is
  std::uint64_t Size = 0;
  std::uint32_t Attributes = 0;
  FileTime LastWriteTime = 0;
  FileTime CreationTime = 0;  // birth time when the file system has it, else change time
  FileTime LastAccessTime = 0;
  FileTime ChangeTime = 0;  // the inode's last change: no tool can set it back
};

// Metadata of `path`; a symbolic link is followed for the data and marked.
// None when nothing (or a dangling link) is there.
std::optional<FileInfo> StatPath(const std::string& path);

bool FileExists(const std::string& path);       // a file, not a folder
bool DirectoryExists(const std::string& path);  // a folder (links followed)
bool PathExists(const std::string& path);

// Reading. Only regular files are read: a pipe, device or socket (or a
// link to one) is refused before it is opened, and again after opening
// (without blocking) by what the descriptor is, so that no read waits for a
// writer that never comes or runs on without end. A file that changes while
// it is read (its size, last-write or change time differ before and after,
// on the same descriptor) is read again; after a few tries the read fails.
// Every failure raises EFileError naming the file.

constexpr std::uint64_t kNoSizeLimit = ~std::uint64_t{0};
// The largest of the program's own text files (History.txt, Rename.txt,
// Ignore.txt, the settings) that is read: millions of lines. Anything
// larger is damage, and is refused before it is read whole.
constexpr std::uint64_t kMaxTextFileSize = std::uint64_t{64} << 20;

// The whole file (a symbolic link to a regular file is followed); one
// larger than `maxSize` is refused before it is read.
std::string ReadFile(const std::string& path, std::uint64_t maxSize = kNoSizeLimit);
// A file of the working copy: as ReadFile, but a symbolic link is refused,
// never followed. `seen` receives the file's metadata as it was while the
// bytes were read.
std::string ReadWorkingFile(const std::string& path, FileInfo* seen = nullptr);
// The same, piece by piece through a buffer of this thread's: `start` is
// called before every attempt (a caller hashing the pieces starts over),
// then `piece` with each piece in order.
void ReadWorkingFileChunks(const std::string& path, const std::function<void()>& start,
                           const std::function<void(std::string_view)>& piece,
                           FileInfo* seen = nullptr);
// A working file read piece by piece at the caller's pace: opened as
// ReadWorkingFile opens it (a regular file, never through a link), read in
// order. Whether the bytes are still those the caller knew is for the
// caller to judge, by their digest. Raises EFileError naming the file.
class WorkingFileReader {
 public:
  explicit WorkingFileReader(std::string path);
  // The next piece, valid until the next call; empty at the end.
  std::string_view Next();

 private:
  std::string path_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;  // when opened: the buffer is no larger
  std::uint64_t offset_ = 0;
  std::string buffer_;
};

// Opens one of the program's own files for reading, as ReadFile would:
// a regular file only, and a pipe in its place does not block. Its size
// goes to `size`. Raises EFileError naming the file.
UniqueFd OpenOwnFile(const std::string& path, std::uint64_t* size);
// Up to `count` bytes of the open file `fd` (named `path` in errors) from
// `offset`; fewer when it is shorter. Raises EFileError when a read fails.
std::string ReadRange(const UniqueFd& fd, std::uint64_t offset, std::size_t count,
                      const std::string& path);
// The same of one of the program's own files, opened as OpenOwnFile does.
std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t count);

// A folder of the program's own kept open, to read from many of its files:
// each is looked up from the folder, not along the whole path again. A
// folder that cannot be opened is read through whole paths.
class FolderReader {
 public:
  explicit FolderReader(const std::string& folder);
  // ReadFileRange of `path`; a file of the folder itself is found from it.
  std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t count) const;

 private:
  std::string prefix_;  // the folder's path with its separator
  UniqueFd fd_;
};

// Writes `data` to a temporary file in the same folder, flushes it to disk
// and renames it over `path`: readers see the old file or the new one,
// never a part. A file that is replaced keeps its permission bits.
void WriteFileAtomic(const std::string& path, std::string_view data);

// The same, for a file written piece by piece: nothing is seen at `path`
// until Commit; a file given up (destroyed before Commit, or failing) leaves
// the old one as it was. The temporary file lies beside `path`, or in
// `stagingDir` when that folder is on the same file system (so that the
// rename still moves no bytes): a writer killed half way then leaves
// nothing beside the file, only in a folder its owner empties.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path, const std::string& stagingDir = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void Write(std::string_view data);
  // Appends `count` bytes of file `source` from `offset`, copied by the
  // kernel where it can (no pages of the process's own). Raises EFileError
  // naming the file that failed, and when `source` is shorter.
  void CopyFrom(const std::string& source, std::uint64_t offset, std::uint64_t count);
  // Writes `data` over bytes already written, from `offset`.
  void WriteAt(std::uint64_t offset, std::string_view data);
  // Leaves room of `count` bytes (read as zeros) without writing them, for
  // WriteAt to fill.
  void Skip(std::uint64_t count);
  // Hands what was written so far to `sink`, piece by piece, from the
  // start: for a writer that must name the bytes before they count.
  void ReadBack(const std::function<void(std::string_view)>& sink) const;
  void Commit();
  // Commit for a file that must not replace one: raises EFileError
  // (EEXIST) when `path` exists, leaving it as it is.
  void CommitNew();

  // For a writer of many files, which makes them durable with one sync of
  // the file system instead of one each. Close ends the writing without a
  // flush to disk: the file waits, still unseen at `path`, for
  // CommitTogether, which syncs the file systems the files are on once,
  // renames each over its path in order (without `replace`, never over an
  // existing file: EEXIST), and syncs each folder once. A failure leaves
  // the files before it in place; those after it, and any file destroyed
  // uncommitted, are given up.
  void Close();
  static void CommitTogether(std::span<AtomicFile* const> files, bool replace = true);

 private:
  void Finish(bool replace);

  std::string path_;
  std::string tmp_;
  UniqueFd fd_;          // the temporary file, until Commit or Close
  bool closed_ = false;  // written and closed, waiting for CommitTogether
  bool crashHere_ = false;
  std::uint64_t torn_ = 0;  // mappings torn before the write began (Mapping.h)
};

// Creates `path` with any missing parents; an existing folder is fine.
// Each folder made is synced into its parent.
void CreateDirectories(const std::string& path);
// The same, returning the folders it made, outermost first; when it fails,
// what it made is taken away again.
std::vector<std::string> CreateDirectoriesReporting(const std::string& path);
// Removes folders that CreateDirectoriesReporting made, innermost first,
// while they are empty: a write that failed leaves no folders behind.
void RemoveEmptyDirectories(const std::vector<std::string>& made) noexcept;
// Removes `folder` when it is empty, then its parent when that is empty in
// turn, and so on up to `root` (which stays, as does everything else a
// removal stops at). What a file's removal or move leaves empty goes with it.
void RemoveEmptyFolders(const std::string& folder, const std::string& root) noexcept;
// Whether a bare name is one of the temporary files the atomic writers
// use (".NAME.pelto-tmp-XXXXXX"): a write stopped half way can leave one,
// and it is nobody's file.
bool IsTemporaryFileName(std::string_view name);
// Deletes the temporary files the atomic writers left in folder `dir`
// (IsTemporaryFileName), or every file in it with `everything`: what a
// writer stopped half way left. Only for a caller that knows that no
// writer is at work there (the repository's writer lock). Never fails:
// what cannot be deleted stays for the next time.
void RemoveTemporaryFiles(const std::string& dir, bool everything = false) noexcept;
// Deletes a file, durably (the folder is synced); false when there was
// none. Raises EFileError otherwise.
bool RemoveFile(const std::string& path);
// Moves a file or folder, durably (both folders are synced); fails when
// `to` exists.
void MovePath(const std::string& from, const std::string& to);
// A new empty folder beside `path`, named as the atomic writers name their
// temporary files (".NAME.pelto-tmp-XXXXXX"): a folder written whole and
// then moved to `path` in one step, which a write stopped half way leaves
// as nobody's.
std::string MakeTemporaryFolderBeside(const std::string& path);
// Removes folder `path` and everything in it in one step that counts: it
// is moved to a temporary name beside it, then deleted (what a stop half
// way leaves is nobody's, as above).
void RemoveFolderWhole(const std::string& path);

struct DirEntry {
  std::string Name;
  FileInfo Info;
};
// The entries of a folder except "." and "..", in the order the host gives
// them. A symbolic link is marked and described by its target when it has
// one (a dangling link is only marked). A folder that is not there gives
// none; one that cannot be read raises EFileError naming it.
std::vector<DirEntry> ListDirectory(const std::string& path);
// The same into `out`, emptied first: a caller listing many folders keeps
// its room from one to the next.
void ListDirectory(const std::string& path, std::vector<DirEntry>& out);
// The same for the entries whose names `wanted` accepts: the others are
// not looked at, so finding one name in a folder of thousands costs one
// listing of the names and one look at the entry.
void ListDirectory(const std::string& path, std::vector<DirEntry>& out,
                   const std::function<bool(std::string_view)>& wanted);
// The names alone, without looking at the entries: quick on a folder of
// many thousands. Fails as ListDirectory does.
std::vector<std::string> ListNames(const std::string& path);

// Test seam: make the Nth operation of a kind fail, or end the process at
// the Nth write, to prove that every writer survives a failure at any
// point. Counting starts at the call. Also set from the environment
// variable PELTO_FAULT ("write:N", "rename:N", "mkdir:N", "remove:N",
// "crash:N") for whole-process tests. Removals count only files that are
// there.
namespace fault {
enum class Op { Write, Rename, CreateDirectory, Remove };
void FailNth(Op op, int n);
void CrashAtNthWrite(int n);
void Reset();
// How many operations of the kind ran since the last Reset.
int Count(Op op);
}  // namespace fault

}  // namespace pelto::platform

namespace pelto::platform {

// A new empty folder under the temporary directory, for tests and scratch
// work; its path has no trailing '/'.
std::string MakeTempDirectory(const std::string& prefix);
// Deletes a folder and everything in it, without following links.
void RemoveTree(const std::string& path);

}  // namespace pelto::platform
