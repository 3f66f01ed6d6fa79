#pragma once
// The files browser's state and operations, without widgets: the files of
// one committed version (or of the staged snapshot) as a tree walked one
// folder at a time, the window's title, and what a pick yields. What the
// window enables is BrowserActions.h.
//
// The state keeps its own copy of the version's file names, so that it
// never points into a store or a loader that a rescan replaces.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/Time.h"
#include "BrowserActions.h"

namespace pelto {

class TMyContaner;
class THistorySession;
class TWorkspace;

// One row of the list: a folder (".." goes up) or a file of the folder shown.
struct TBrowserRow {
  std::string Name;  // as stored, no folder part
  bool Folder = false;
  bool operator==(const TBrowserRow&) const = default;
};

// How the title names the version.
enum class TBrowserTitleKind : std::uint8_t {
  Index,     // "Current Index:" (the staged snapshot, version 0)
  Revision,  // "revision: %d (date %s):" (an older commit)
  Master,    // "master, revision %d (date %s):" (the newest commit)
};

class TBrowserState {
 public:
  // The version the workspace compares with (its loader's base), which the
  // main window's Browse Files and the rename wizard show. Raises ERefused
  // when the workspace has none.
  static TBrowserState OfBase(const TWorkspace& workspace);
  // Committed version `version` of a history session (its Browse Files);
  // raises ENotFound "Version %d not found".
  static TBrowserState OfVersion(THistorySession& session, std::int32_t version);
  // The files of `container` (not kept): the records that are not deleted
  // and not linked to a later version. `newest` tells whether it is the
  // newest commit or a container outside the store's list.
  TBrowserState(const TMyContaner& container, bool newest);

  std::int32_t Version() const { return version_; }
  FileTime Date() const { return date_; }
  TBrowserTitleKind TitleKind() const { return titleKind_; }

  // The title; `formatDate` writes the local date (two-second resolution)
  // as the system does, with the time only when `withTime` (it is left out
  // at exactly midnight).
  using TDateFormat = std::function<std::string(const DateTime& local, bool withTime)>;
  std::string Title(const TDateFormat& formatDate) const;
  // The same with "YYYY-MM-DD HH:MM:SS" dates.
  std::string Title() const;

  // Shows folder `folder` (stored, without a trailing '\'; empty: the root):
  // its sub-folders, then its files, each sorted ignoring case, after ".."
  // below the root.
  void Navigate(std::string_view folder);
  // The folder shown: empty at the root, else with a trailing '\'.
  const std::string& CurrentPath() const { return currentPath_; }
  const std::vector<TBrowserRow>& Rows() const { return rows_; }
  TBrowserRowKind KindOf(int row) const;

  // A double-click (or Enter) on row `row`: enters a folder, goes up on
  // "..". False when the row is a file or none (nothing changes).
  bool Open(int row);

  // What a pick of row `row` yields: the stored name of a file row; of a
  // folder row other than "..", without a trailing '\'; empty otherwise.
  std::string SelectedFile(int row) const;
  std::string SelectedFolder(int row) const;

  TBrowserContext Context(int current, bool pickMode, bool historyAvailable) const;

 private:
  std::vector<std::string> names_;  // the files, stored names
  std::int32_t version_ = 0;
  FileTime date_ = 0;
  TBrowserTitleKind titleKind_ = TBrowserTitleKind::Master;
  std::string currentPath_;
  std::vector<TBrowserRow> rows_;
};

}  // namespace pelto
