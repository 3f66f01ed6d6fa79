#pragma once
// Looking back over the committed versions, as values a front end shows:
// what a version changed, what differs between two states of the project,
// the story of one file through its renames, and the version that last
// changed each of its lines. pelto-cli prints them; the history window shows
// the same results.
//
// Renames are the ones recorded (the program does not guess them from
// contents): a file renamed between two states is one change with both
// names, however many versions and renames lie between them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../platform/Time.h"
#include "../store/Content.h"

namespace pelto {

// A committed version's header.
struct TVersionInfo {
  std::int32_t Version = 0;
  FileTime Date = 0;  // UTC
  std::string UserName;
  std::string EMail;
  std::string Comment;
};

// One file's change between two states of the project: added (no old
// side), deleted (no new side), modified, or renamed (the names differ; the
// content may have changed too). Names are stored names (relative to the
// root, '\' between folders).
struct TFileChange {
  std::string OldName;
  std::string NewName;
  std::optional<TContent> Old;  // none: the file does not exist on that side
  std::optional<TContent> New;
  bool Renamed() const { return Old && New && OldName != NewName; }
};

// What one version did to a file followed back through the history.
enum class TFileEvent : std::uint8_t { Added, Modified, Deleted, Renamed };

struct TFileStep {
  TFileEvent Event = TFileEvent::Modified;
  // The file's name after the version (a deletion: the name it had), and
  // before it; they differ for a rename only.
  std::string Name;
  std::string OldName;
};

// A version that changed at least one of the followed files.
struct TFileLogEntry {
  std::int32_t Version = 0;
  std::vector<TFileStep> Files;  // by name
};

// A line of a file with the version that last changed it.
struct TAnnotatedLine {
  std::int32_t Version = 0;
  std::string Name;          // the file's name in that version
  std::int32_t OldLine = 0;  // its line number there, from 1
  std::string Text;          // without its line end
};

struct TAnnotation {
  std::string Name;  // the file, as the annotated version names it
  std::int32_t Version = 0;
  std::vector<TAnnotatedLine> Lines;
};

// The changes that concern the named files or folders (stored names;
// either name of a rename; a folder: everything below it; the root "":
// everything), in their order.
std::vector<TFileChange> ChangesUnder(std::vector<TFileChange> changes,
                                      const std::vector<std::string>& names);

// A version's date as the program shows it: local time, to two seconds.
std::string ShownDate(FileTime date);

}  // namespace pelto
