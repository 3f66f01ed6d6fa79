#include "platform/Mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto::platform {

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  std::uint64_t size = 0;
  const UniqueFd fd = OpenOwnFile(path, &size);
  std::unique_ptr<MappedFile> file(new MappedFile());
  if (size > 0) {
    const auto length = static_cast<std::size_t>(size);
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (p != MAP_FAILED) {
      file->map_ = p;
      file->mapLength_ = length;
      file->view_ = std::string_view(static_cast<const char*>(p), length);
    } else {
      // A file system that cannot map: the bytes read as they are.
      file->copy_ = ReadRange(fd, 0, length, path);
      file->view_ = file->copy_;
    }
  }
  return file;
}

MappedFile::~MappedFile() {
  if (map_) ::munmap(map_, mapLength_);
}

void MappedFile::Release(std::string_view range) const {
  if (!map_ || range.empty()) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(range.data());
  const auto end = begin + range.size();
  const auto base = reinterpret_cast<std::uintptr_t>(map_);
  if (begin < base || end > base + mapLength_) return;
  // Whole pages inside the range only: a page shared with a neighbour stays.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace pelto::platform
