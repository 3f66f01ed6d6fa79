// One file's story: the versions that changed it, back through its renames.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "workspace/Lookback.h"

namespace pelto {

namespace {

// Where the walk back stops for a file, and what it saw on the way.
struct TWalk {
  bool Follow = true;                                 // go on under the old name after a rename
  bool AcrossLives = true;                            // go on before the version that added it
  std::int32_t Stop = 0;                              // versions up to this one are not walked
  std::function<void(std::int32_t, TFileStep)> Step;  // may be empty
};

// Walks file `name` back from version `from`. Returns the name it has in
// the first version not walked (TWalk::Stop), or none when it had none
// there (added since, or no record).
std::optional<std::string> WalkBack(TPelto_Engine& engine, std::string name, TMyContaner* from,
                                    const TWalk& walk) {
  TMyContaner* cur = from;
  auto step = [&](std::int32_t version, TFileEvent event, std::string now, std::string before) {
    if (walk.Step) walk.Step(version, {event, std::move(now), std::move(before)});
  };
  while (cur && cur->Version > walk.Stop) {
    if (!cur->Loaded) cur = engine.Store->LoadedContainer(cur->Version);
    const int at = cur->Files.PositionOf(name);
    if (at < 0) return std::nullopt;  // every version since carries a record it had
    const TRecordView v = cur->Files.ViewAt(at);
    name = std::string(v.Name);
    if (v.LinkVersion < cur->Version) {
      // Unchanged since the version that holds it: go there at once.
      if (v.LinkVersion <= walk.Stop)
        return v.Deleted ? std::nullopt : std::optional<std::string>(name);
      cur = engine.Store->FindContainer(v.LinkVersion);
      if (!cur) return std::nullopt;  // the version holding it is missing
      continue;
    }
    TMyContaner* before = VersionBefore(engine, *cur);
    if (before && !before->Loaded) before = engine.Store->LoadedContainer(before->Version);
    if (v.Renamed) {
      // This version renamed it: seen from either name, one step with both.
      const std::string other(v.LinkedFileName);
      step(cur->Version, TFileEvent::Renamed, v.Deleted ? other : name, v.Deleted ? name : other);
      if (!v.Deleted) {
        if (!walk.Follow) return std::nullopt;
        name = other;
      }
      cur = before;
      continue;
    }
    const int b = before ? before->Files.PositionOf(name) : -1;
    const bool wasThere = b >= 0 && !before->Files.ViewAt(b).Deleted;
    if (v.Deleted) {
      if (wasThere) step(cur->Version, TFileEvent::Deleted, name, name);
    } else if (!wasThere) {
      step(cur->Version, TFileEvent::Added, name, std::string());
      if (!walk.AcrossLives || b < 0) return std::nullopt;
    } else if (engine.ResolvedDigest(*cur, at) != engine.ResolvedDigest(*before, b)) {
      step(cur->Version, TFileEvent::Modified, name, name);
    }
    cur = before;
  }
  if (!cur) return std::nullopt;
  const int at = cur->Files.PositionOf(name);
  if (at < 0 || cur->Files.ViewAt(at).Deleted) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string> NameInVersion(TPelto_Engine& engine, std::string_view name,
                                         TMyContaner& from, std::int32_t stop) {
  TWalk walk;
  walk.AcrossLives = false;
  walk.Stop = stop;
  return WalkBack(engine, std::string(name), &from, walk);
}

std::vector<TFileLogEntry> FileLog(TPelto_Engine& engine, const std::vector<std::string>& names,
                                   bool follow) {
  TMyContaner* newest = engine.Store->Last();
  if (!newest) return {};
  if (!newest->Loaded) newest = engine.Store->LoadedContainer(newest->Version);
  // The files: each name, or every record below a folder.
  std::set<std::string> files;  // as the newest version spells them
  for (const std::string& n : names) {
    const std::string prefix = n.empty() ? std::string() : UpperCase(n) + "\\";
    for (int i = 0; i < newest->Files.Count(); ++i) {
      const std::string_view name = newest->Files.NameAt(i);
      if (SameText(name, n) || UpperCase(name).starts_with(prefix)) files.emplace(name);
    }
  }
  std::map<std::int32_t, std::vector<TFileStep>> byVersion;
  std::set<std::tuple<std::int32_t, std::string, std::string>> seen;
  TWalk walk;
  walk.Follow = follow;
  walk.Step = [&](std::int32_t version, TFileStep s) {
    if (seen.emplace(version, UpperCase(s.Name), UpperCase(s.OldName)).second)
      byVersion[version].push_back(std::move(s));
  };
  for (const std::string& f : files) WalkBack(engine, f, newest, walk);

  std::vector<TFileLogEntry> log;
  for (auto it = byVersion.rbegin(); it != byVersion.rend(); ++it) {
    std::sort(it->second.begin(), it->second.end(), [](const TFileStep& a, const TFileStep& b) {
      return CompareOrdinal(UpperCase(a.Name), UpperCase(b.Name)) < 0;
    });
    log.push_back({it->first, std::move(it->second)});
  }
  return log;
}

}  // namespace pelto
