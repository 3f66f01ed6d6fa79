#include "platform/Mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto::platform {

namespace {

// The mappings held, as the SIGBUS handler reads them: fixed slots of
// atomics, so that the handler takes no lock and allocates nothing. A
// mapping beyond the last slot is read into memory instead.
struct Slot {
  std::atomic<std::uintptr_t> Begin{0};
  std::atomic<std::uintptr_t> End{0};  // 0: the slot is free
  std::atomic<bool> Torn{false};
};
constexpr int kSlots = 4096;
std::array<Slot, kSlots> gSlots;
std::atomic<std::uint64_t> gTorn{0};
struct sigaction gPrevious {};
std::mutex gSlotsLock;  // taking and freeing slots (not the handler)

std::uintptr_t PageSize() {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Only async-signal-safe work here: atomics, and mmap, which on Linux is
// the system call itself.
void OnBus(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& s : gSlots) {
    const std::uintptr_t end = s.End.load(std::memory_order_acquire);
    const std::uintptr_t begin = s.Begin.load(std::memory_order_acquire);
    if (end == 0 || at < begin || at >= end) continue;
    // Zero pages from the faulting page to the mapping's end: the file lost
    // them, and reading on must not fault again.
    const std::uintptr_t from = at & ~(PageSize() - 1);
    void* p = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (p != MAP_FAILED) {
      s.Torn.store(true, std::memory_order_release);
      gTorn.fetch_add(1, std::memory_order_relaxed);
      errno = saved;
      return;
    }
    break;
  }
  errno = saved;
  // Not one of ours: what was there before decides, as if this handler
  // were not there.
  if (gPrevious.sa_flags & SA_SIGINFO) {
    if (gPrevious.sa_sigaction) {
      gPrevious.sa_sigaction(sig, info, context);
      return;
    }
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
    return;
  }
  // The default: the faulting read runs again and the signal ends the
  // process as it would have; one sent by a process is raised again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
  if (info->si_code <= 0) ::raise(sig);
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBus;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGBUS, &action, &gPrevious);
  });
}

int TakeSlot(const void* map, std::size_t length) {
  InstallHandler();
  const std::lock_guard<std::mutex> g(gSlotsLock);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = gSlots[static_cast<std::size_t>(i)];
    if (s.End.load(std::memory_order_relaxed) != 0) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t end = (begin + length + PageSize() - 1) & ~(PageSize() - 1);
    s.Torn.store(false, std::memory_order_relaxed);
    s.Begin.store(begin, std::memory_order_release);
    s.End.store(end, std::memory_order_release);
    return i;
  }
  return -1;
}

void FreeSlot(int slot) {
  const std::lock_guard<std::mutex> g(gSlotsLock);
  Slot& s = gSlots[static_cast<std::size_t>(slot)];
  s.End.store(0, std::memory_order_release);
  s.Begin.store(0, std::memory_order_release);
}

// The files of the mappings held, to name a torn one.
std::mutex gHeldLock;
std::array<const MappedFile*, kSlots> gHeld{};

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  std::uint64_t size = 0;
  const UniqueFd fd = OpenOwnFile(path, &size);
  std::unique_ptr<MappedFile> file(new MappedFile());
  file->path_ = path;
  struct stat st {};
  if (::fstat(fd.Get(), &st) == 0)
    file->identity_ = (static_cast<std::uint64_t>(st.st_dev) << 32) ^ st.st_ino;
  if (size > 0) {
    const auto length = static_cast<std::size_t>(size);
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    const int slot = p != MAP_FAILED ? TakeSlot(p, length) : -1;
    if (slot >= 0) {
      file->map_ = p;
      file->mapLength_ = length;
      file->slot_ = slot;
      file->view_ = std::string_view(static_cast<const char*>(p), length);
      const std::lock_guard<std::mutex> g(gHeldLock);
      gHeld[static_cast<std::size_t>(slot)] = file.get();
    } else {
      if (p != MAP_FAILED) ::munmap(p, length);
      // A file system that cannot map (or too many mappings held): the
      // bytes read as they are.
      file->copy_ = ReadRange(fd, 0, length, path);
      file->view_ = file->copy_;
    }
  }
  return file;
}

MappedFile::~MappedFile() {
  if (!map_) return;
  {
    const std::lock_guard<std::mutex> g(gHeldLock);
    gHeld[static_cast<std::size_t>(slot_)] = nullptr;
  }
  FreeSlot(slot_);
  ::munmap(map_, mapLength_);
}

bool MappedFile::Torn() const {
  return slot_ >= 0 && gSlots[static_cast<std::size_t>(slot_)].Torn.load(std::memory_order_acquire);
}

bool MappedFile::Intact() const {
  if (!map_) return true;
  if (Torn()) return false;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return true;  // gone: replaced or removed, not cut
  const std::uint64_t identity = (static_cast<std::uint64_t>(st.st_dev) << 32) ^ st.st_ino;
  if (identity != identity_ || static_cast<std::uint64_t>(st.st_size) >= mapLength_) return true;
  if (!gSlots[static_cast<std::size_t>(slot_)].Torn.exchange(true))
    gTorn.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void MappedFile::CheckIntact() const {
  if (!Intact()) throw EStaleError(Format("File \"%s\" changed while it was read", path_.c_str()));
}

void MappedFile::Release(std::string_view range) const {
  if (!map_ || range.empty()) return;
  const std::uintptr_t page = PageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(range.data());
  const auto end = begin + range.size();
  const auto base = reinterpret_cast<std::uintptr_t>(map_);
  if (begin < base || end > base + mapLength_) return;
  // Whole pages inside the range only: a page shared with a neighbour stays.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

std::uint64_t TornMappings() {
  return gTorn.load(std::memory_order_relaxed);
}

void CheckNoTornMappingSince(std::uint64_t since) {
  if (TornMappings() == since) return;
  {
    const std::lock_guard<std::mutex> g(gHeldLock);
    for (const MappedFile* held : gHeld)
      if (held && held->Torn()) held->CheckIntact();
  }
  throw EStaleError("A repository file changed while it was read");
}

}  // namespace pelto::platform
