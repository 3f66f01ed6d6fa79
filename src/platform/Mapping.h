#pragma once
// Whole files read in place: mapped read-only where the host allows it,
// read into memory otherwise. The repository's files are only ever
// replaced (a temporary file, then a rename), never changed where they
// are, so a mapping shows the file as it was when it was opened for as long
// as it is held, whatever is written meanwhile. Only the pages that are
// touched are read.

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

 private:
  MappedFile() = default;
  void* map_ = nullptr;
  std::size_t mapLength_ = 0;
  std::string copy_;  // the bytes, when the file could not be mapped
  std::string_view view_;
};

}  // namespace pelto::platform
