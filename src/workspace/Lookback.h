#pragma once
// The operations behind History.h on one loaded engine: THistorySession
// and TWorkspace call them with their own. Names are stored names.
//
// How the history is read: every version holds a record for every file the
// project ever had (a deleted file keeps a deleted record), and a record's
// LinkVersion is the version that last changed it. So the versions that
// changed a file are found by jumping from a record to the version its
// LinkVersion names and from there to the version before, never by reading
// every version; a rename is the new name's record of the version that
// made it (Renamed, LinkedFileName: the old name).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "History.h"

namespace pelto {

class TPelto_Engine;
class TMyContaner;

// The header of `version`; raises ENotFound "Version %d not found".
TVersionInfo VersionInfo(TPelto_Engine& engine, std::int32_t version);

// The version before `c` in the store; none for the first.
TMyContaner* VersionBefore(TPelto_Engine& engine, const TMyContaner& c);

// The content record `position` of `c` stands for, from the version that
// holds it; raises ENotFound when that version or its record is missing.
TContent RecordContent(TPelto_Engine& engine, const TMyContaner& c, int position);

// What `version` changed against the version before it (the first version:
// every file added), in the order of the new names. With `only`, the
// changes of those files alone (either name of a rename).
std::vector<TFileChange> VersionChanges(TPelto_Engine& engine, std::int32_t version,
                                        const std::vector<std::string>* only = nullptr);

// What differs from version `from` to version `to` (either may be the
// newer one), renames paired.
std::vector<TFileChange> CompareVersions(TPelto_Engine& engine, std::int32_t from, std::int32_t to);

// A state of the project that is not a version: the newest version with
// some files changed (the staged snapshot, the working copy).
struct TStateOverlay {
  // Files that differ from the newest version: name and content, none for
  // a file that is not there.
  std::vector<std::pair<std::string, std::optional<TContent>>> Files;
  // Renames made since the newest version: new name, then the name the
  // newest version has.
  std::vector<std::pair<std::string, std::string>> Renames;
};
// What differs from version `from` to that state, renames paired.
std::vector<TFileChange> CompareWithState(TPelto_Engine& engine, std::int32_t from,
                                          const TStateOverlay& state);

// The name file `name` of version `from` had in version `stop` (an older
// one), following its renames; none when it did not exist then (it was
// added since, or has no record).
std::optional<std::string> NameInVersion(TPelto_Engine& engine, std::string_view name,
                                         TMyContaner& from, std::int32_t stop);

// The versions that changed the named files and folders (a folder: every
// file the newest version has under it), newest first, each file followed
// back through its renames unless `follow` is false (the version that
// renamed it is then the last listed for it).
std::vector<TFileLogEntry> FileLog(TPelto_Engine& engine, const std::vector<std::string>& names,
                                   bool follow);

// Every line of file `name` as version `version` holds it, with the
// version that last changed it (following renames), through the program's
// line comparer on the lines as a patch cuts them. Raises ENotFound when
// the version has no such file, ERefused for a binary file.
TAnnotation AnnotateFile(TPelto_Engine& engine, std::string_view name, std::int32_t version);

}  // namespace pelto
