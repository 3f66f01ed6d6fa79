// What a version changed, and what differs between two versions or between
// a version and a state built on the newest one (the staged snapshot, the
// working copy).

#include "workspace/Lookback.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "store/uMyTime.h"

namespace pelto {

namespace {

// A negative position means no record; a record that exists may still be a deletion, since
// versions keep deleted records, so both checks are needed.
bool IsLive(const TMyContaner& c, int position) {
  return position >= 0 && !c.Files.ViewAt(position).Deleted;
}

// Gives -1 both for a name with no record and for one whose record is a deletion.
int LivePosition(const TMyContaner& c, std::string_view name) {
  const int at = c.Files.PositionOf(name);
  return IsLive(c, at) ? at : -1;
}

// Turns a null from LoadedContainer into ENotFound, so callers never handle a null container.
TMyContaner& Loaded(TPelto_Engine& engine, std::int32_t version) {
  TMyContaner* c = engine.Store->LoadedContainer(version);
  if (!c) throw ENotFound(Format("Version %d not found", version));
  return *c;
}

// Whether two records hold the same bytes: the same holder, or holders
// whose contents have the same digest.
bool SameContent(TPelto_Engine& engine, const TMyContaner& a, int pa, const TMyContaner& b,
                 int pb) {
  // The same LinkVersion and name means one stored content, which needs no digest; otherwise the
  // resolved digests decide, which may reach into other versions.
  const TRecordView va = a.Files.ViewAt(pa), vb = b.Files.ViewAt(pb);
  if (va.LinkVersion == vb.LinkVersion && SameText(va.Name, vb.Name)) return true;
  return engine.ResolvedDigest(a, pa) == engine.ResolvedDigest(b, pb);
}

// Either side may be absent (null container or negative position), giving an addition or a
// deletion; the missing name is copied from the other side, so a deletion of "a.txt" gets NewName
// "a.txt" with New empty.
TFileChange Change(TPelto_Engine& engine, const TMyContaner* older, int po,
                   const TMyContaner* newer, int pn) {
  TFileChange c;
  if (older && po >= 0) {
    c.OldName = std::string(older->Files.NameAt(po));
    c.Old = RecordContent(engine, *older, po);
  }
  if (newer && pn >= 0) {
    c.NewName = std::string(newer->Files.NameAt(pn));
    c.New = RecordContent(engine, *newer, pn);
  }
  if (c.OldName.empty()) c.OldName = c.NewName;
  if (c.NewName.empty()) c.NewName = c.OldName;
  return c;
}

// The order changes are listed in: by the new name (a deletion: its name),
// as the records are sorted.
void SortChanges(std::vector<TFileChange>& changes) {
  // Comparing upper-cased names ignores case; stable_sort keeps the input order of names that
  // compare equal.
  std::stable_sort(changes.begin(), changes.end(), [](const TFileChange& x, const TFileChange& y) {
    return CompareOrdinal(UpperCase(x.NewName), UpperCase(y.NewName)) < 0;
  });
}

// Pairs the deletions and additions that are one file renamed: an added
// file whose name in the older state (following the recorded renames back)
// is a deleted one. `olderName` answers that name for an added one.
template <class OlderName>
void PairRenames(std::vector<TFileChange>& changes, OlderName olderName) {
  // emplace keeps the first deletion for names that differ only in case; each deletion pairs with
  // at most one addition, tracked by `gone`.
  std::map<std::string, std::size_t> deleted;  // upper-cased name -> change
  for (std::size_t i = 0; i < changes.size(); ++i)
    if (changes[i].Old && !changes[i].New) deleted.emplace(UpperCase(changes[i].OldName), i);
  // With no deletions nothing can pair, so `olderName` is never called.
  if (deleted.empty()) return;
  std::vector<bool> gone(changes.size(), false);
  for (TFileChange& c : changes) {
    if (c.Old || !c.New) continue;
    // Example: a deletion of "a.txt" and an addition of "b.txt" whose older name is "a.txt" become
    // one change from "a.txt" to "b.txt".
    const std::optional<std::string> was = olderName(c.NewName);
    if (!was) continue;
    const auto it = deleted.find(UpperCase(*was));
    if (it == deleted.end() || gone[it->second]) continue;
    TFileChange& d = changes[it->second];
    c.OldName = d.OldName;
    c.Old = std::move(d.Old);
    gone[it->second] = true;
  }
  // Rebuilding drops the paired deletions and keeps the other changes in their order.
  std::vector<TFileChange> kept;
  for (std::size_t i = 0; i < changes.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(changes[i]));
  changes = std::move(kept);
}

}  // namespace

// Only the header is read, so this works for a version whose records are not loaded.
TVersionInfo VersionInfo(TPelto_Engine& engine, std::int32_t version) {
  const TMyContaner* c = engine.Store->HeaderOf(version);
  if (!c) throw ENotFound(Format("Version %d not found", version));
  return {c->Version, c->Date, c->UserName, c->EMail, c->Comment};
}

// Takes the last container listed before one whose version is not below c's; with the list
// ascending by version that is the previous version, and null when c comes first.
TMyContaner* VersionBefore(TPelto_Engine& engine, const TMyContaner& c) {
  const TMyContanerList& list = engine.Store->Containers;
  TMyContaner* before = nullptr;
  for (TMyContaner& v : list) {
    if (v.Version >= c.Version) break;
    before = &v;
  }
  return before;
}

TContent RecordContent(TPelto_Engine& engine, const TMyContaner& c, int position) {
  const TRecordView v = c.Files.ViewAt(position);
  // A record whose LinkVersion is its own version holds the content itself.
  if (v.LinkVersion == c.Version) return c.Files.ContentAt(position);
  const TMyContaner* holder =
      v.LinkVersion > 0 ? engine.Store->LoadedContainer(v.LinkVersion) : nullptr;
  // The holder is looked up under this record's own name; a LinkVersion of zero or less, an
  // unloadable holder or no record there all raise ENotFound.
  const int at = holder ? holder->Files.PositionOf(v.Name) : -1;
  if (at < 0)
    throw ENotFound(
        Format("The content of '%.*s' in version %d is not stored (version %d is missing)",
               static_cast<int>(v.Name.size()), v.Name.data(), c.Version, v.LinkVersion));
  return holder->Files.ContentAt(at);
}

std::vector<TFileChange> VersionChanges(TPelto_Engine& engine, std::int32_t version,
                                        const std::vector<std::string>* only) {
  const TMyContaner& c = Loaded(engine, version);
  TMyContaner* before = VersionBefore(engine, c);
  // The version before may be only a header; its records are read below, so it is loaded first.
  if (before && !before->Loaded) before = &Loaded(engine, before->Version);
  std::set<std::string> wanted;
  // Upper-casing the wanted names makes the `only` filter ignore case.
  if (only)
    for (const std::string& n : *only) wanted.insert(UpperCase(n));
  auto isWanted = [&](std::string_view name) { return !only || wanted.contains(UpperCase(name)); };

  std::vector<TFileChange> changes;
  for (int i = 0; i < c.Files.Count(); ++i) {
    const TRecordView v = c.Files.ViewAt(i);
    // Records carried over from an earlier version were not changed by this one.
    if (v.LinkVersion != c.Version) continue;  // carried over unchanged
    // A rename passes the filter when either its new or its old name is wanted.
    if (!isWanted(v.Name) && !(v.Renamed && isWanted(v.LinkedFileName))) continue;
    // When the new name's record in this version marks the rename, the old name's deleted record
    // is skipped so the rename is listed once; otherwise it is reported as a deletion.
    if (v.Renamed && v.Deleted) {
      // The old name of a rename: its new name's record stands for both.
      const int n = c.Files.PositionOf(v.LinkedFileName);
      if (n >= 0) {
        const TRecordView nv = c.Files.ViewAt(n);
        if (nv.Renamed && !nv.Deleted && nv.LinkVersion == c.Version) continue;
      }
    }
    // A renamed live record is matched in the version before by its old name.
    const std::string_view oldName = v.Renamed && !v.Deleted ? v.LinkedFileName : v.Name;
    const int o = before ? LivePosition(*before, oldName) : -1;
    // A deletion counts only when the file was live before, so a deleted record stored again
    // yields nothing.
    if (v.Deleted) {
      if (o >= 0) changes.push_back(Change(engine, before, o, nullptr, -1));
      continue;
    }
    // Storing the same bytes under the same name is no change; a rename with the same content is
    // still listed.
    if (o >= 0 && SameText(oldName, v.Name) && SameContent(engine, *before, o, c, i)) continue;
    changes.push_back(Change(engine, before, o, &c, i));
  }
  return changes;
}

std::vector<TFileChange> CompareVersions(TPelto_Engine& engine, std::int32_t from,
                                         std::int32_t to) {
  // Equal versions have no differences, but the version must still exist.
  if (from == to) {
    Loaded(engine, from);
    return {};
  }
  // Works from older to newer and swaps the sides at the end when `from` is the newer.
  TMyContaner& older = Loaded(engine, std::min(from, to));
  TMyContaner& newer = Loaded(engine, std::max(from, to));
  std::vector<TFileChange> changes;
  for (int i = 0; i < newer.Files.Count(); ++i) {
    if (!IsLive(newer, i)) continue;
    const int o = LivePosition(older, newer.Files.NameAt(i));
    if (o >= 0 && SameContent(engine, older, o, newer, i)) continue;
    changes.push_back(Change(engine, &older, o, &newer, i));
  }
  // Files live in the older version and missing or deleted in the newer are deletions; the first
  // pass gave additions and modifications.
  for (int i = 0; i < older.Files.Count(); ++i)
    if (IsLive(older, i) && LivePosition(newer, older.Files.NameAt(i)) < 0)
      changes.push_back(Change(engine, &older, i, nullptr, -1));
  // Each added name is traced back from the newer version to the older one's name.
  PairRenames(changes, [&](const std::string& name) {
    return NameInVersion(engine, name, newer, older.Version);
  });
  SortChanges(changes);
  // After the swap, Old is always `from`'s side and New `to`'s.
  if (from > to)
    for (TFileChange& c : changes) {
      std::swap(c.OldName, c.NewName);
      std::swap(c.Old, c.New);
    }
  return changes;
}

std::vector<TFileChange> CompareWithState(TPelto_Engine& engine, std::int32_t from,
                                          const TStateOverlay& state) {
  TMyContaner& older = Loaded(engine, from);
  // An empty store has no newest version; the state is then the overlay alone.
  TMyContaner* newest = engine.Store->Last();
  if (newest && !newest->Loaded) newest = &Loaded(engine, newest->Version);

  // The state, name by name: the overlay's files, else the newest version's.
  std::map<std::string, const std::optional<TContent>*> overlay;  // upper-cased
  // Keeps the overlay's own spelling of each name for the change's NewName.
  std::map<std::string, std::string> spelled;
  for (const auto& [name, content] : state.Files) {
    overlay[UpperCase(name)] = &content;
    spelled[UpperCase(name)] = name;
  }
  // Names neither in the overlay nor differing between `from` and the newest version are equal on
  // both sides and need no look.
  std::set<std::string> names;  // upper-cased names that may differ
  for (const auto& [upper, content] : overlay) names.insert(upper);
  if (newest) {
    for (const TFileChange& c : CompareVersions(engine, from, newest->Version)) {
      names.insert(UpperCase(c.OldName));
      names.insert(UpperCase(c.NewName));
    }
  }

  std::vector<TFileChange> changes;
  for (const std::string& upper : names) {
    const int o = LivePosition(older, upper);
    TFileChange c;
    if (o >= 0) {
      c.OldName = std::string(older.Files.NameAt(o));
      c.Old = RecordContent(engine, older, o);
    }
    int n = -1;
    if (const auto it = overlay.find(upper); it != overlay.end()) {
      // An overlay entry without content means the file is absent from the state, even when the
      // newest version has it.
      if (*it->second) {
        c.NewName = spelled[upper];
        c.New = **it->second;
      }
    } else if (newest && (n = LivePosition(*newest, upper)) >= 0) {
      c.NewName = std::string(newest->Files.NameAt(n));
      c.New = RecordContent(engine, *newest, n);
    }
    if (!c.Old && !c.New) continue;
    if (c.Old && c.New) {
      // Two version records compare through SameContent; overlay content has no record, so its
      // SHA-256 is matched against the resolved digest.
      const bool same = n >= 0 ? SameContent(engine, older, o, *newest, n)
                               : engine.ResolvedDigest(older, o) == c.New->Sha256();
      if (same) continue;
    }
    if (c.OldName.empty()) c.OldName = c.NewName;
    if (c.NewName.empty()) c.NewName = c.OldName;
    changes.push_back(std::move(c));
  }

  // The state's name is mapped to the newest version's name first, then traced back from there to
  // the older version.
  std::map<std::string, std::string> renamedFrom;  // upper-cased new name -> newest's name
  for (const auto& [now, was] : state.Renames) renamedFrom[UpperCase(now)] = was;
  PairRenames(changes, [&](const std::string& name) -> std::optional<std::string> {
    const auto it = renamedFrom.find(UpperCase(name));
    const std::string inNewest = it == renamedFrom.end() ? name : it->second;
    if (!newest) return std::nullopt;
    return NameInVersion(engine, inNewest, *newest, older.Version);
  });
  SortChanges(changes);
  return changes;
}

// Local time, formatted by FormatDateTime.
std::string ShownDate(FileTime date) {
  return FormatDateTime(FileTimeToLocalDateTime(date));
}

std::vector<TFileChange> ChangesUnder(std::vector<TFileChange> changes,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> uppers;
  for (const std::string& n : names) uppers.push_back(UpperCase(n));
  // A change is kept when a name equals a given one or lies below it as a folder, ignoring case:
  // "SRC" keeps "src\a.c" but not "src2\a.c"; an empty name keeps every change.
  auto under = [&](const std::string& name) {
    const std::string u = UpperCase(name);
    for (const std::string& n : uppers)
      if (n.empty() || u == n || (u.size() > n.size() && u.starts_with(n) && u[n.size()] == '\\'))
        return true;
    return false;
  };
  std::vector<TFileChange> kept;
  for (TFileChange& c : changes)
    if (under(c.OldName) || under(c.NewName)) kept.push_back(std::move(c));
  return kept;
}

}  // namespace pelto
