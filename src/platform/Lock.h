#pragma once
// The repository's lock: an advisory lock (flock) on a file that is never
// deleted. The kernel lets go of it when its holder ends, however it ends,
// so no process ever has to judge whether another's lock is stale, and a
// lock file left by anything (a crash, an older program holding a process
// id) blocks nobody. Writers take it exclusively; readers that need a
// consistent picture of several files take it shared.
//
// The lock belongs to the open file, not to the process: two holders in one
// process exclude each other as two processes do.

#include <chrono>
#include <string>

#include "Fd.h"

namespace pelto::platform {

enum class LockMode { Shared, Exclusive };

// How long a lock waits for the holders it conflicts with before it gives
// up: 10 seconds, or PELTO_LOCK_WAIT_MS milliseconds (for tests).
std::chrono::milliseconds DefaultLockWait();

class LockFile {
 public:
  // Takes the lock on `path`, creating the file when it is missing. Waits
  // up to `wait` for conflicting holders to let go, then raises EBusyError
  // ("The repository is busy: ..."). A lock file that cannot be created
  // (a folder nobody may write to) gives a shared lock as held, since no
  // writer can change anything there either; an exclusive one raises
  // EFileError then.
  LockFile(std::string path, LockMode mode, std::chrono::milliseconds wait = DefaultLockWait());
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  UniqueFd fd_;
};

}  // namespace pelto::platform
