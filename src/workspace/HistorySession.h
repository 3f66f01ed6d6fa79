#pragma once
// The committed versions of a project, opened on an engine of their own
// (the history window's, and pelto-cli's log, show and cat): listing them,
// reading their records and contents, and the rewrites of a version: revert
// a record to the version before, remove a record, edit a commit's comment,
// author and date. Each rewrite writes the version's container first and
// changes memory only once that succeeded, so a failure leaves both as
// they were.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../engine/uPeltoProblems.h"
#include "../platform/Time.h"
#include "../store/uMyFS.h"
#include "History.h"
#include "Workspace.h"

namespace pelto {

class TPelto_Engine;
class TOptions;

class THistorySession {
 public:
  // Opens (and loads) an engine of its own for the working copy holding `dir`.
  explicit THistorySession(std::string_view dir);
  ~THistorySession();
  THistorySession(const THistorySession&) = delete;
  THistorySession& operator=(const THistorySession&) = delete;

  TPelto_Engine& Engine() const { return *engine_; }
  const std::string& RootDir() const;
  // A .Pelto folder was found at or above the folder.
  bool HasRepository() const;
  // What loading found wrong (see TWorkspace::Problems); the rewrites of a
  // version are refused while one refuses commits.
  const TRepositoryProblems& Problems() const;

  // The versions, newest first, with their headers read.
  std::vector<TMyContaner*> Versions();
  // The newest version; none without one.
  TMyContaner* Newest();
  // Version `version`, loaded; raises ENotFound "Version %d not found".
  TMyContaner& Version(std::int32_t version);
  // The records of `version` that it changed (LinkVersion equal to its
  // version), or all of them with `showLinked`.
  std::vector<TMyFile*> Files(TMyContaner& version, bool showLinked);
  // The content of a record as its version holds it; raises ENotFound when
  // the version holding it is missing.
  std::string_view Content(TMyFile& record);
  // The same, handed to `sink` a piece at a time as it is inflated, so that
  // a large content is never held whole.
  void ReadContent(TMyFile& record, const std::function<void(std::string_view)>& sink);

  // The history window's revert: the version takes the record's file as the
  // version before had it (a committed deletion is removed). Rebuilds the
  // status cache. False when there is nothing to go back to.
  bool RevertRecord(TMyContaner& version, TMyFile& record);
  // Takes the record out of its version.
  void RemoveRecord(TMyContaner& version, TMyFile& record);
  // Gives the version a new comment (blanks and control characters at both
  // ends dropped), author, e-mail and date.
  void EditCommit(TMyContaner& version, std::string_view comment, std::string_view userName,
                  std::string_view eMail, FileTime date);

  // ---- looking back (History.h) ------------------------------------------------

  // The newest version's number; 0 without one.
  std::int32_t NewestVersion() const;
  // A version's header; raises ENotFound "Version %d not found".
  TVersionInfo Info(std::int32_t version);
  // Every version's header, newest first.
  std::vector<TVersionInfo> Infos();
  // Every version's number, newest first, without reading a header: a
  // caller showing a few reads only theirs (Info).
  std::vector<std::int32_t> VersionNumbers() const;
  // What `version` changed against the version before it; with `only`, the
  // changes of those files (stored names) alone.
  std::vector<TFileChange> Changes(std::int32_t version,
                                   const std::vector<std::string>* only = nullptr);
  // What differs from version `from` to version `to`.
  std::vector<TFileChange> Compare(std::int32_t from, std::int32_t to);
  // The versions that changed the named files or folders (stored names),
  // newest first, each file followed back through its renames unless
  // `follow` is false.
  std::vector<TFileLogEntry> FileLog(const std::vector<std::string>& names, bool follow = true);
  // Every line of `name` in `version` with the version that last changed it.
  TAnnotation Annotate(std::string_view name, std::int32_t version);
  // Whether the newest version has a record (of a file there now or once)
  // named `name` or below it as a folder; the root "" when it has any.
  bool Knows(std::string_view name) const;

  // The "Show Information" text of a record.
  static std::string Information(const TMyContaner& version, const TMyFile& record);

  // "Show Changes" of a record against the version before, with the
  // comparer `options` choose: an outside program started, or the
  // comparison handed back for the front end's side-by-side view. Nothing
  // when the record is inherited or no comparer is configured.
  TShowChangesResult ShowChanges(TMyContaner& version, TMyFile& record, const TOptions& options);

 private:
  std::unique_ptr<TPelto_Engine> engine_;
};

}  // namespace pelto
