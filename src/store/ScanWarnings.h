#pragma once
// What a scan skipped or set right by itself, to be told to the user. Each
// warning has a kind, so that a front end can say them all in one line
// ("96 symbolic links skipped") and list them on request: a project with a
// hundred links would otherwise repeat a hundred lines on every scan.

#include <cstdint>
#include <span>
#include <string>

namespace pelto {

enum class TScanWarningKind : std::uint8_t {
  SymbolicLink,      // a link to a file or a folder: neither followed nor stored
  SpecialFile,       // a pipe, a device or a socket
  UnstorableName,    // a name holding '\'
  CaseClash,         // a name differing from another one only in letter case
  UnreadableFolder,  // a folder that could not be listed, holding nothing committed
  UndoneRename,      // a pending rename undone outside the program, forgotten
  DamagedCache,      // the status cache could not be used
  Other,
};

struct TScanWarning {
  TScanWarningKind Kind = TScanWarningKind::Other;
  std::string Text;  // the whole message, naming what it is about
  // The host path of the file or folder it is about; empty for a warning
  // about the repository as a whole. A rescan of some names keeps the
  // warnings of the others by it.
  std::string Path;

  TScanWarning(TScanWarningKind kind, std::string text, std::string path = {})
      : Kind(kind), Text(std::move(text)), Path(std::move(path)) {}
  // A message of no particular kind. Implicit, so that a message made
  // where a warning arises goes straight into a list of warnings.
  TScanWarning(std::string text) : Text(std::move(text)) {}  // NOLINT(google-explicit-constructor)
};

// The warnings in one line: per kind in the order of the enumeration, its
// count and what happened, joined by ", " ("96 symbolic links skipped,
// 1 special file skipped"). A lone warning of no particular kind is its own
// text. Empty without warnings.
std::string SummarizeScanWarnings(std::span<const TScanWarning> warnings);

}  // namespace pelto
