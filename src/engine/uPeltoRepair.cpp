#include "engine/uPeltoRepair.h"

#include <map>
#include <memory>
#include <set>

#include "engine/uMyHistory.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/ByteStream.h"

namespace pelto {

namespace {

// What a container says of its place in the chain.
struct TLinks {
  std::int32_t Prev = 0;
  std::int32_t Next = 0;
};

// The containers of Objects by the version each holds; what does not read
// as a container of the version its name says is noted and left out.
std::map<std::int32_t, TLinks> Survey(const TPelto_Engine& engine,
                                      std::vector<std::string>& notes) {
  std::map<std::int32_t, TLinks> found;
  const std::string dir = engine.Store->ObjectsDir();
  for (const std::string& name : platform::ListNames(dir)) {
    const std::int32_t v = HistoryLineVersion(name);
    if (v < 1 || name != std::to_string(v) + ".dat") continue;
    const std::string path = dir + name;
    if (!platform::FileExists(path)) continue;
    try {
      // The mark, the format, then the version and its two links.
      const std::string head = platform::ReadFileRange(path, 0, 64);
      ByteReader r(head, path);
      r.String();
      const std::int32_t format = r.I32();
      const std::int32_t held = r.I32();
      TLinks links;
      links.Prev = r.I32();
      links.Next = r.I32();
      if (format < 1 || format > 2)
        notes.push_back(Format(".Pelto/Objects/%s is not a container: left out", name.c_str()));
      else if (held != v)
        notes.push_back(Format(".Pelto/Objects/%s holds version %d: left out", name.c_str(), held));
      else
        found.emplace(v, links);
    } catch (const EPeltoError& e) {
      notes.push_back(
          Format(".Pelto/Objects/%s cannot be read (%s): left out", name.c_str(), e.what()));
    }
  }
  return found;
}

// The chain of versions from the first, as the containers link it.
std::vector<std::int32_t> Chain(const std::map<std::int32_t, TLinks>& found,
                                std::vector<std::string>& notes) {
  std::vector<std::int32_t> chain;
  if (found.empty()) return chain;
  std::multimap<std::int32_t, std::int32_t> byPrevious;  // previous -> version
  for (const auto& [v, links] : found) byPrevious.emplace(links.Prev, v);
  // The first version names no previous one.
  const auto first = byPrevious.find(0);
  std::int32_t at = first != byPrevious.end() ? first->second : found.begin()->first;
  if (first == byPrevious.end())
    notes.push_back(
        Format("no version names no previous one: the chain starts at version %d, "
               "the oldest there is",
               at));
  chain.push_back(at);
  for (;;) {
    const TLinks& links = found.at(at);
    std::int32_t next = 0;
    if (const auto it = found.find(links.Next);
        links.Next > at && it != found.end() && it->second.Prev == at) {
      next = links.Next;
    } else {
      // Its own link to the next was not written: the one naming it.
      for (auto [p, end] = byPrevious.equal_range(at); p != end; ++p)
        if (p->second > at && (next == 0 || p->second < next)) next = p->second;
    }
    if (next == 0) {
      // Past versions that are gone: the first naming one of them.
      for (auto it = found.upper_bound(at); it != found.end(); ++it)
        if (it->second.Prev > at && it->second.Prev < it->first && !found.count(it->second.Prev)) {
          next = it->first;
          notes.push_back(
              at + 1 == next - 1
                  ? Format("version %d is gone: what later versions inherit from it is lost",
                           at + 1)
                  : Format("versions %d to %d are gone: what later versions inherit from them is "
                           "lost",
                           at + 1, next - 1));
          break;
        }
    }
    if (next == 0) break;
    chain.push_back(next);
    at = next;
  }
  const std::set<std::int32_t> listed(chain.begin(), chain.end());
  for (const auto& [v, links] : found)
    if (!listed.count(v))
      notes.push_back(
          Format(".Pelto/Objects/%d.dat is not linked to the versions before it: "
                 "left out of History.txt (the file stays)",
                 v));
  return chain;
}

}  // namespace

TRepairReport RepairHistory(std::string_view dir) {
  auto engine = std::make_unique<TPelto_Engine>(dir);
  if (!platform::DirectoryExists(engine->RepositoryDir()))
    throw ENotFound(Format("There is no repository in %s", engine->RootDir.c_str()));
  // Loading finishes what a write cut short left (a journal); a history
  // too damaged to load is what this repairs.
  try {
    engine->Load(false);
  } catch (const EPeltoError&) {
    engine = std::make_unique<TPelto_Engine>(dir);
  }
  TRepairReport report;
  {
    TPelto_Engine::WriteLock lock(*engine);
    report.Versions = Chain(Survey(*engine, report.Notes), report.Notes);
    TMyHistoryData history;
    for (std::int32_t v : report.Versions) history.Add(std::to_string(v) + ".dat", v);
    const std::string text = history.SaveToText();
    const std::string& file = engine->HistoryFile;
    const bool there = platform::PathExists(file) || platform::IsLink(file);
    std::string old;
    bool readable = false;
    if (platform::FileExists(file)) {
      try {
        old = platform::ReadFile(file, platform::kMaxTextFileSize);
        readable = true;
      } catch (const EPeltoError&) {
        // Not a file that can be read: it is moved aside whole.
      }
    }
    if (there && readable && old == text) return report;
    if (!there && text.empty()) return report;
    if (there) {
      // The damaged file stays beside the new one; a copy first, so that
      // a repair cut short leaves History.txt as it was.
      const std::string kept = TPelto_Engine::AsideName(file);
      if (readable) {
        platform::AtomicFile copy(kept);
        copy.Write(old);
        copy.CommitNew();
      } else {
        platform::MovePath(file, kept);
      }
      report.KeptAs = ".Pelto/" + std::string(platform::BaseName(kept));
    }
    if (text.empty())
      platform::RemoveFile(file);  // no version: no file
    else
      platform::WriteFileAtomic(file, text);
    // The status cache copies a version of the old list; loading builds it
    // again from the new one.
    platform::RemoveFile(engine->CacheFile);
    report.Rewritten = true;
  }
  // Opening it again rebuilds the cache.
  try {
    TPelto_Engine reopened(dir);
    reopened.Load();
  } catch (const EPeltoError& e) {
    report.Notes.push_back(Format("the repository does not open yet: %s", e.what()));
  }
  return report;
}

}  // namespace pelto
