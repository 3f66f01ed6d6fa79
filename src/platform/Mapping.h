#pragma once
// Whole files read in place: mapped read-only where the host allows it,
// read into memory otherwise. The repository's files are only ever
// replaced (a temporary file, then a rename), never changed where they
// are, so a mapping shows the file as it was when it was opened for as long
// as it is held, whatever is written meanwhile. Only the pages that are
// touched are read.
//
// Another program may still cut a repository file short where it is (a
// truncate, an editor writing in place). Touching a page past the new end
// raises SIGBUS, which would end the process: a handler of that signal
// maps zero pages over the lost part of the mapping it falls in and marks
// the mapping torn, and the faulting read goes on and reads zeros. (The
// lost part of the page where the file now ends reads as zeros without a
// fault: Intact also compares the size of the file at the path, when it is
// still this file.) Whoever uses the bytes asks Torn after reading them,
// and Intact (or CheckIntact) where what was read looks wrong or is about
// to be kept, and refuses what it read: "File ... changed while it was
// read". A fault outside every mapping is passed on, and ends the process
// as before.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelto::platform {

class MappedFile {
 public:
  // The whole file. Raises EFileError naming the file.
  static std::unique_ptr<MappedFile> Open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return view_; }
  // Lets the pages of `range` (a part of Bytes()) go: they are read again
  // if touched again. Large blocks are let go once copied or inflated, so
  // that they do not stay in the process's memory.
  void Release(std::string_view range) const;
  // Whether a read past the file's new end was met: bytes read since may be
  // zeros standing for lost ones. Costs an atomic load.
  bool Torn() const;
  // Whether the file still holds every byte of the mapping: not Torn, and
  // not shorter at its path (a look at the file). A file found shorter
  // counts as torn from then on.
  bool Intact() const;
  // Raises EStaleError "File \"%s\" changed while it was read" unless
  // Intact.
  void CheckIntact() const;
  const std::string& Path() const { return path_; }

 private:
  MappedFile() = default;
  void* map_ = nullptr;
  std::size_t mapLength_ = 0;
  int slot_ = -1;               // in the table the signal handler reads
  std::uint64_t identity_ = 0;  // the file's device and inode
  std::string copy_;            // the bytes, when the file could not be mapped
  std::string_view view_;
  std::string path_;
};

// How many mappings were found torn since the program started.
std::uint64_t TornMappings();
// Raises EStaleError when a mapping was torn since TornMappings() gave
// `since` (naming its file while it is held): what was read or copied
// meanwhile may hold zeros for lost bytes, and is not to be kept.
void CheckNoTornMappingSince(std::uint64_t since);

}  // namespace pelto::platform
