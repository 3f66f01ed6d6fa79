#pragma once
// One writer at a time: a lock file created exclusively, holding the
// writer's process id and host. A lock whose process is gone is cleared.

#include <string>

namespace pelto::platform {

class LockFile {
 public:
  // Takes the lock at `path`; raises EFileError with "The repository is
  // busy" when another live process holds it.
  explicit LockFile(std::string path);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  std::string path_;
};

}  // namespace pelto::platform
