#include "platform/Watcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace pelto::platform {

namespace {

// What is worth a rescan: entries made, removed, renamed, written or
// changed in their metadata (a file made executable), and the watched
// folder itself going away.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose files change on other machines without a notice here.
bool SendsNoRemoteNotices(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9P
      return true;
    default:
      return false;
  }
}

std::string Child(const std::string& folder, std::string_view name) {
  std::string child = folder;
  if (!child.empty()) child += '\\';
  child += name;
  return child;
}

bool Below(std::string_view name, std::string_view folder) {
  return name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
         name[folder.size()] == '\\';
}

}  // namespace

TWatcher::TWatcher(std::string root, TWatcherOptions options)
    : root_(std::move(root)), options_(std::move(options)) {
  if (root_.empty() || root_.back() != '/') root_ += '/';
  struct statfs fs {};
  if (::statfs(root_.c_str(), &fs) == 0 && SendsNoRemoteNotices(fs.f_type)) {
    Fail("the folder is on a network file system, which sends no notices of changes");
    return;
  }
  fd_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd_) {
    Fail(errno == EMFILE
             ? "the system's limit of watchers is reached (fs.inotify.max_user_instances)"
             : std::string("the system sends no notices of changes (") + std::strerror(errno) +
                   ")");
  }
}

TWatcher::~TWatcher() = default;

void TWatcher::Fail(std::string why) {
  if (Failed()) return;
  failure_ = std::move(why);
  // Closing the descriptor drops every watch at once.
  fd_.Reset();
  byWd_.clear();
  byName_.clear();
}

bool TWatcher::Add(const std::string& folder) {
  if (Failed()) return false;
  if (byName_.count(folder)) return true;
  if (options_.MaxWatches && byWd_.size() >= options_.MaxWatches) {
    Fail("the system's limit of watched folders is reached (fs.inotify.max_user_watches)");
    return false;
  }
  std::string path = root_;
  for (char c : folder) path += c == '\\' ? '/' : c;
  // The root may be reached through a link the user chose; nothing below it is.
  const std::uint32_t mask =
      kEvents | IN_ONLYDIR | IN_EXCL_UNLINK | (folder.empty() ? 0 : IN_DONT_FOLLOW);
  const int wd = ::inotify_add_watch(fd_.Get(), path.c_str(), mask);
  if (wd < 0) {
    switch (errno) {
      case ENOSPC:
        Fail("the system's limit of watched folders is reached (fs.inotify.max_user_watches)");
        break;
      case ENOMEM:
        Fail("the system has no memory left for watching folders");
        break;
      default:
        // Gone, replaced by a file or a link, or not readable: a scan
        // says what became of it.
        break;
    }
    return false;
  }
  // The same folder under two names (a hard-linked folder cannot be; a
  // bind mount can): the newer name wins.
  if (auto old = byWd_.find(wd); old != byWd_.end()) byName_.erase(old->second);
  byWd_[wd] = folder;
  byName_[folder] = wd;
  return true;
}

void TWatcher::AddTree(const std::string& folder) {
  if (!Add(folder)) return;
  std::string path = root_;
  for (char c : folder) path += c == '\\' ? '/' : c;
  std::vector<DirEntry> entries;
  try {
    ListDirectory(path, entries);
  } catch (const std::exception&) {
    return;  // unreadable: a scan reports it
  }
  for (const DirEntry& e : entries) {
    if (e.Info.IsSymlink || !e.Info.IsDirectory) continue;
    if (e.Name.find('\\') != std::string::npos) continue;
    if (options_.Excluded && options_.Excluded(e.Name)) continue;
    AddTree(Child(folder, e.Name));
    if (Failed()) return;
  }
}

void TWatcher::RemoveTree(const std::string& folder) {
  for (auto it = byName_.begin(); it != byName_.end();) {
    if (it->first == folder || Below(it->first, folder)) {
      // The kernel answers with IN_IGNORED, which finds nothing then.
      ::inotify_rm_watch(fd_.Get(), it->second);
      byWd_.erase(it->second);
      it = byName_.erase(it);
    } else {
      ++it;
    }
  }
}

void TWatcher::Watch(std::span<const std::string> folders) {
  if (Failed()) return;
  std::unordered_set<std::string> wanted(folders.begin(), folders.end());
  for (auto it = byName_.begin(); it != byName_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    ::inotify_rm_watch(fd_.Get(), it->second);
    byWd_.erase(it->second);
    it = byName_.erase(it);
  }
  for (const std::string& folder : folders)
    if (!Add(folder) && Failed()) return;
}

void TWatcher::Note(TWatchNotices& out, std::string name) {
  if (noted_.insert(name).second) out.Names.push_back(std::move(name));
}

TWatchNotices TWatcher::Drain() {
  TWatchNotices out;
  noted_.clear();
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  while (!Failed()) {
    const ssize_t got = ::read(fd_.Get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        Fail(std::string("reading the notices failed (") + std::strerror(errno) + ")");
        out.Everything = true;
      }
      break;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const std::string_view name(buffer.data() + at + sizeof event,
                                  ::strnlen(buffer.data() + at + sizeof event, event.len));
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        out.Everything = true;
        continue;
      }
      const auto folderAt = byWd_.find(event.wd);
      if (folderAt == byWd_.end()) continue;  // a watch dropped since
      const std::string folder = folderAt->second;
      if (event.mask & IN_IGNORED) {
        byName_.erase(folder);
        byWd_.erase(folderAt);
        continue;
      }
      if (name.empty()) {
        // The watched folder itself was deleted or moved: the notice of its
        // parent names it; the root's going leaves nothing to compare.
        if (folder.empty() && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) out.Everything = true;
        continue;
      }
      // A name the repository cannot store is skipped by the scan too.
      if (name.find('\\') != std::string_view::npos) continue;
      if (options_.Excluded && options_.Excluded(name)) continue;
      // What an interrupted write of this program's left behind is nobody's.
      if (!(event.mask & IN_ISDIR) && IsTemporaryFileName(name)) continue;
      std::string changed = Child(folder, name);
      if (event.mask & IN_ISDIR) {
        if (event.mask & (IN_MOVED_FROM | IN_DELETE)) RemoveTree(changed);
        // Watched at once, with what was made inside it before the watch
        // took: the folder's own name stands for all of that.
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddTree(changed);
      }
      Note(out, std::move(changed));
    }
  }
  if (Failed()) out.Everything = true;
  return out;
}

}  // namespace pelto::platform
