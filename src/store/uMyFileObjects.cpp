#include "store/uMyFileObjects.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

// ---- tree ----------------------------------------------------------------------

namespace {

// The names from the one below the root (or the root itself) down to
// `object`, joined by `separator`, built in one piece.
std::string JoinPath(const TFileObject& object, bool withRoot, char separator) {
  std::size_t size = 0;
  int depth = 0;
  for (const TFileObject* o = &object; o && (withRoot || o->Parent); o = o->Parent) {
    size += o->Name.size() + 1;
    ++depth;
  }
  std::string path;
  if (depth == 0) return path;
  path.resize(size - 1);
  std::size_t end = path.size();
  for (const TFileObject* o = &object; o && (withRoot || o->Parent); o = o->Parent) {
    end -= o->Name.size();
    path.replace(end, o->Name.size(), o->Name);
    if (end > 0) path[--end] = separator;
  }
  return path;
}

}  // namespace

std::string TFileObject::FullPath() const {
  return JoinPath(*this, true, platform::kHostSeparator);
}

std::string TFileObject::RelativePath() const {
  return JoinPath(*this, false, '\\');
}

void TFolderObject::SetName(std::string_view name) {
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  Name = std::string(name);
}

namespace {

// "*.*" and "*" take everything; otherwise '*' and '?' wildcards.
bool MaskMatches(std::string_view mask, std::string_view name) {
  if (mask == "*.*" || mask == "*") return true;
  if (mask.empty()) return name.empty();
  if (mask[0] == '*') {
    for (size_t i = 0; i <= name.size(); ++i)
      if (MaskMatches(mask.substr(1), name.substr(i))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (mask[0] != '?' && UpperAscii(mask[0]) != UpperAscii(name[0])) return false;
  return MaskMatches(mask.substr(1), name.substr(1));
}

// What listing one folder tells: its warnings, and (as warnings with empty
// texts) the places where its sub-folders' own warnings come in a
// depth-first listing.
using Notes = std::vector<TScanWarning>;

// Adds entry `e` of `folder` to it, unless a rule keeps it out; true when
// it was added.
bool AddEntry(TFolderObject& folder, const platform::DirEntry& e, std::string_view mask,
              const TFileIgnoreList* ignore, Notes* warnings) {
  if (ignore && ignore->Matches(e.Name)) return false;
  if (!e.Info.IsDirectory && !MaskMatches(mask, e.Name)) return false;
  if (e.Name.find('\\') != std::string::npos) {
    if (warnings)
      warnings->emplace_back(TScanWarningKind::UnstorableName,
                             Format("Skipped \"%s\": a name holding '\\' cannot be stored",
                                    (folder.FullPath() + "/" + e.Name).c_str()),
                             folder.FullPath() + "/" + e.Name);
    return false;
  }
  // What a write stopped half way left behind belongs to nobody.
  if (!e.Info.IsDirectory && platform::IsTemporaryFileName(e.Name)) return false;
  if (e.Info.IsSymlink) {
    // Neither followed nor stored: a link to a folder would lead the scan
    // (and a revert) outside the working copy, a link to a file would
    // commit what lies there, and a revert would replace the link.
    if (warnings)
      warnings->emplace_back(TScanWarningKind::SymbolicLink,
                             Format("Skipped \"%s\": a symbolic link is not followed",
                                    (folder.FullPath() + "/" + e.Name).c_str()),
                             folder.FullPath() + "/" + e.Name);
    return false;
  }
  if (!e.Info.IsDirectory && !e.Info.IsRegular) {
    // Reading a pipe would wait forever, and a device is no content.
    if (warnings)
      warnings->emplace_back(
          TScanWarningKind::SpecialFile,
          Format("Skipped \"%s\": not a regular file", (folder.FullPath() + "/" + e.Name).c_str()),
          folder.FullPath() + "/" + e.Name);
    return false;
  }
  std::unique_ptr<TFileObject> obj;
  if (e.Info.IsDirectory)
    obj = std::make_unique<TFolderObject>();
  else
    obj = std::make_unique<TFileObject>();
  obj->Parent = &folder;
  obj->SetName(e.Name);
  obj->Attributes = e.Info.Attributes;
  obj->LastWriteTime = e.Info.LastWriteTime;
  obj->CreationTime = e.Info.CreationTime;
  obj->LastAccessTime = e.Info.LastAccessTime;
  obj->Size = e.Info.Size;
  obj->ChangeTime = e.Info.ChangeTime;
  obj->Identity = e.Info.Identity;
  if (e.Info.IsDirectory) {
    folder.Folders.Add(std::unique_ptr<TFolderObject>(static_cast<TFolderObject*>(obj.release())));
    if (warnings) warnings->emplace_back(std::string());
  } else {
    folder.Files.Add(std::move(obj));
  }
  return true;
}

// Lists one folder: its files, and its sub-folders without their entries.
void ListFolder(TFolderObject& folder, std::string_view mask, const TFileIgnoreList* ignore,
                Notes* warnings) {
  // One list per thread, kept from folder to folder: a listing of many
  // folders does not make and free its room for each.
  thread_local std::vector<platform::DirEntry> entries;
  platform::ListDirectory(folder.FullPath(), entries);
  // Bytes as unsigned values, a prefix first (CompareOrdinal's order). The
  // entries stay where they are: their places are sorted, by the first
  // eight bytes of each name as one number (most names of a folder differ
  // there), and by the whole names where those are the same.
  thread_local std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
  order.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].Name;
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < std::min<std::size_t>(8, name.size()); ++k)
      key |= std::uint64_t{static_cast<unsigned char>(name[k])} << (56 - 8 * k);
    order.emplace_back(key, static_cast<std::uint32_t>(i));
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : entries[a.second].Name < entries[b.second].Name;
  });
  // Whether a name has a capital is found here, where each one was just
  // read, rather than by a walk over the whole tree later.
  bool capitals = false;
  for (const auto& [key, i] : order)
    if (AddEntry(folder, entries[i], mask, ignore, warnings) && !capitals)
      capitals = std::ranges::any_of(entries[i].Name, [](char c) { return c >= 'A' && c <= 'Z'; });
  folder.CapitalsInNames = capitals;
}

// The warnings of `folder` and those below it, in depth-first order.
void Collect(const TFolderObject& folder, std::unordered_map<const TFolderObject*, Notes>& notes,
             std::vector<TScanWarning>& warnings) {
  auto it = notes.find(&folder);
  if (it == notes.end()) return;
  int sub = 0;
  for (TScanWarning& note : it->second) {
    if (!note.Text.empty())
      warnings.push_back(std::move(note));
    else if (sub < folder.Folders.Count())
      Collect(folder.Folders[sub++], notes, warnings);
  }
}

// Lists the tree on all cores: the stat calls of a large working copy are
// most of its scan. Each worker takes the next folder there is, lists it
// and hands its sub-folders on, so that no core waits for a level of the
// tree to end while another still lists it. With `unreadable`, a folder
// below the root that cannot be read is noted there (in name order) and
// left empty.
void Fill(TFolderObject& root, std::string_view mask, bool recursive, const TFileIgnoreList* ignore,
          std::vector<TScanWarning>* warnings,
          std::vector<TUnreadableFolder>* unreadable = nullptr) {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<TFolderObject*> waiting{&root};
  std::size_t busy = 0;
  std::exception_ptr error;
  std::unordered_map<const TFolderObject*, Notes> notes;

  auto work = [&] {
    Notes found;
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      changed.wait(held, [&] { return !waiting.empty() || busy == 0 || error; });
      if (error || waiting.empty()) break;  // an error, or nothing left and nobody listing
      TFolderObject* folder = waiting.back();
      waiting.pop_back();
      ++busy;
      held.unlock();
      found.clear();
      std::exception_ptr failed;
      std::string unread;
      try {
        ListFolder(*folder, mask, ignore, warnings ? &found : nullptr);
      } catch (const EFileError& e) {
        if (unreadable && folder->Parent) {
          // Left empty, for the caller to judge.
          folder->Files.Clear();
          folder->Folders.Clear();
          found.clear();
          unread = e.what();
        } else {
          failed = std::current_exception();
        }
      } catch (...) {
        failed = std::current_exception();
      }
      held.lock();
      --busy;
      if (!unread.empty())
        unreadable->push_back(TUnreadableFolder{folder->RelativePath(), std::move(unread)});
      if (failed && !error) error = failed;
      if (!failed) {
        if (!found.empty()) notes.emplace(folder, std::move(found));
        if (recursive)
          for (TFolderObject& sub : folder->Folders) waiting.push_back(&sub);
      }
      changed.notify_all();
    }
    changed.notify_all();
  };

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<platform::WorkerThread> helpers;
  // A folder alone, or a single core, is listed here.
  if (recursive)
    for (unsigned t = 1; t < cores; ++t) helpers.emplace_back(work);
  work();
  for (platform::WorkerThread& t : helpers) t.Join();
  if (error) std::rethrow_exception(error);
  if (unreadable)
    std::sort(unreadable->begin(), unreadable->end(),
              [](const TUnreadableFolder& a, const TUnreadableFolder& b) {
                return CompareOrdinal(a.Name, b.Name) < 0;
              });
  if (warnings) Collect(root, notes, *warnings);
}

}  // namespace

std::unique_ptr<TFolderObject> TFolderObject::Enumerate(
    const std::string& rootPath, std::string_view mask, bool recursive,
    const TFileIgnoreList* ignore, std::vector<TScanWarning>* warnings,
    std::vector<TUnreadableFolder>* unreadable) {
  auto root = std::make_unique<TFolderObject>();
  root->SetName(rootPath);
  root->Attributes = platform::kAttrDirectory;
  Fill(*root, mask, recursive, ignore, warnings, unreadable);
  return root;
}

std::unique_ptr<TFolderObject> TFolderObject::EnumerateNames(const std::string& rootPath,
                                                             std::vector<std::string> names,
                                                             const TFileIgnoreList* ignore,
                                                             std::vector<TScanWarning>* warnings) {
  auto root = std::make_unique<TFolderObject>();
  root->SetName(rootPath);
  root->Attributes = platform::kAttrDirectory;
  // A folder before the names below it, which its listing then holds.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareOrdinal(a, b) < 0; });
  std::vector<const TFolderObject*> listed;
  std::vector<platform::DirEntry> entries;
  Notes notes;
  for (const std::string& name : names) {
    if (!platform::IsSafeRelativeName(name)) continue;
    // The entries of each level whose names are the component's, ignoring
    // letter case as the repository does (a name may be typed in any case).
    std::vector<TFolderObject*> at{root.get()};
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = name.find('\\', start);
      const std::string_view part =
          std::string_view(name).substr(start, end == std::string::npos ? end : end - start);
      const bool last = end == std::string::npos;
      std::vector<TFolderObject*> next;
      for (TFolderObject* folder : at) {
        if (std::find(listed.begin(), listed.end(), folder) != listed.end()) continue;
        // Only the entries of the component's name are looked at.
        platform::ListDirectory(folder->FullPath(), entries,
                                [&](std::string_view n) { return SameText(n, part); });
        for (const platform::DirEntry& e : entries) {
          if (!last && (!e.Info.IsDirectory || e.Info.IsSymlink)) continue;
          TFileObject* have = nullptr;
          for (TFolderObject& f : folder->Folders)
            if (f.Name == e.Name) have = &f;
          for (TFileObject& f : folder->Files)
            if (f.Name == e.Name) have = &f;
          if (!have) {
            if (!AddEntry(*folder, e, "*", ignore, warnings ? &notes : nullptr)) continue;
            have = e.Info.IsDirectory ? static_cast<TFileObject*>(folder->Folders.Last())
                                      : folder->Files.Last();
          }
          if (!e.Info.IsDirectory) continue;
          auto* sub = static_cast<TFolderObject*>(have);
          if (last) {
            // A folder named: everything below it, once however often it
            // is named.
            if (std::find(listed.begin(), listed.end(), sub) == listed.end()) {
              Fill(*sub, "*.*", true, ignore, warnings);
              listed.push_back(sub);
            }
          } else {
            next.push_back(sub);
          }
        }
      }
      if (last || next.empty()) break;
      at = std::move(next);
      start = end + 1;
    }
  }
  if (warnings)
    for (TScanWarning& n : notes)
      if (!n.Text.empty()) warnings->push_back(std::move(n));
  // Entries in the order a listing gives them.
  std::vector<TFolderObject*> pending{root.get()};
  while (!pending.empty()) {
    TFolderObject* f = pending.back();
    pending.pop_back();
    f->Files.Sort([](const TFileObject& a, const TFileObject& b) {
      return CompareOrdinal(a.Name, b.Name) < 0;
    });
    f->Folders.Sort([](const TFolderObject& a, const TFolderObject& b) {
      return CompareOrdinal(a.Name, b.Name) < 0;
    });
    for (TFolderObject& sub : f->Folders) pending.push_back(&sub);
  }
  return root;
}

// ---- patterns --------------------------------------------------------------------

TFileIgnoreObject::TFileIgnoreObject(std::string_view text) : Pattern(TrimControls(text)) {
  const std::string_view p = Pattern;
  Core = Pattern;
  if (p.size() > 2) {
    const bool head = p.front() == '*', tail = p.back() == '*';
    if (head && !tail) {
      Kind = ikEndsWith;
      Core = p.substr(1);
    } else if (tail && !head) {
      Kind = ikStartsWith;
      Core = p.substr(0, p.size() - 1);
    } else if (head && tail) {
      Kind = ikContains;
      Core = p.substr(1, p.size() - 2);
    }
  }
  CoreLength = static_cast<int>(Core.size());
}

bool TFileIgnoreObject::Matches(std::string_view name) const {
  const size_t n = Core.size();
  switch (Kind) {
    case ikExact:
      return SameText(name, Core);
    case ikEndsWith:
      return name.size() >= n && SameText(name.substr(name.size() - n), Core);
    case ikStartsWith:
      return name.size() >= n && SameText(name.substr(0, n), Core);
    default:
      return UpperCase(name).find(UpperCase(Core)) != std::string::npos;
  }
}

TFileIgnoreObject* TFileIgnoreList::Add(std::string_view text) {
  if (TrimControls(text).empty()) return nullptr;
  return &OwningList::Add(std::make_unique<TFileIgnoreObject>(text));
}

void TFileIgnoreList::LoadFromFile(const std::string& path) {
  for (const std::string& line : ReadTextLines(path)) Add(line);
}

bool TFileIgnoreList::Matches(std::string_view name) const {
  for (const TFileIgnoreObject& p : *this)
    if (p.Matches(name)) return true;
  return false;
}

// ---- temporary files ----------------------------------------------------------------

std::string TempFileForRevision(std::string_view fileName, int revision) {
  const std::string folder = platform::PrivateTempFolder("Pelto");
  const std::string_view base = platform::BaseName(fileName);
  const auto dot = base.rfind('.');
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : base.substr(dot);
  const std::string path =
      folder + Format("%.*s-rev%d%.*s", static_cast<int>(base.size()), base.data(), revision,
                      static_cast<int>(ext.size()), ext.data());
  try {
    platform::RemoveFile(path);
  } catch (const EFileError&) {
    // Left in place; the caller's write reports it.
  }
  return path;
}

}  // namespace pelto
