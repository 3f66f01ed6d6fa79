#pragma once
// The history window without its widgets: the commits of the project,
// newest first, the files of the commit the user picked, and every command
// of the window as one call. It works on a THistorySession of its own (an
// engine apart from the main window's), opened by Load through the
// window's runner. The window (src/ui/HistoryWindow) shows this state and
// hands it what the user does; what is enabled is EnabledHistoryActions
// over Context().
//
// Rows are values: the window's models copy nothing of the engine and hold
// no pointer into it. Opening reads the versions' headers only; a commit's
// records are read when the commit is picked.
//
// With a file to follow, only the versions that changed that file (through
// its renames back) are listed, and each version's files select it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform/Time.h"
#include "HistoryActions.h"
#include "Runner.h"
#include "Workspace.h"

namespace pelto {

class THistorySession;
class TMyContaner;
class TMyFile;
class TOptions;

// One commit of the list.
struct THistoryCommitRow {
  std::int32_t Version = 0;
  std::string Date;  // local time, to two seconds; the time left out at midnight
  std::string UserName;
  std::string Comment;
  int Lines = 0;  // the comment's lines: the row is this many line-heights tall (one at least)
};

enum class THistoryTextColor { Black, Red, Green, Grey };

// One record of the commit whose files are shown.
struct THistoryFileRow {
  std::string Stored;       // the stored name ('\' between folders)
  std::string Name;         // as people read it ('/' between folders)
  std::size_t NamePart;     // the length of the name's last part (drawn bold)
  std::string Annotation;   // ` (Renamed from "old.txt")`, ` (Renamed to "new.txt")`; or empty
  int Picture = 0;          // an index of the status image list
  THistoryTextColor Color;  // of the name
  bool Inherited = false;   // the content was stored by an earlier commit
};

// The edit comment dialog's fields.
struct TCommentFields {
  std::string UserName;
  std::string EMail;
  std::string Comment;
  DateTime Local;  // local date and time, to two seconds
};

// What Revert Changes did to the record's row.
enum class TRecordEdit { Nothing, Changed, Removed };

class THistoryState {
 public:
  // The history of the working copy at `projectDir`; with `followed` (a
  // stored name), that file's history alone.
  explicit THistoryState(std::string projectDir, std::string followed = {});
  ~THistoryState();
  THistoryState(const THistoryState&) = delete;
  THistoryState& operator=(const THistoryState&) = delete;

  // "History - [folder/]", or "History of 'name' - [folder/]".
  std::string Caption() const;
  const std::string& Followed() const { return followed_; }

  // ---- loading ---------------------------------------------------------------------

  // Opens the window's own engine and lists the commits (work for the
  // runner); the first commit becomes current.
  void Load(IRunner& runner, TDone done);
  bool Loaded() const { return session_ != nullptr; }
  // The session the commands work on; raises when not loaded.
  THistorySession& Session() const;

  // ---- what the window shows -----------------------------------------------------

  const std::vector<THistoryCommitRow>& Commits() const { return commits_; }
  // The commit row the user picked; -1 for none.
  int CurrentCommit() const { return currentCommit_; }
  void SetCurrentCommit(int row);
  bool ShowLinked() const { return showLinked_; }
  void SetShowLinked(bool on) { showLinked_ = on; }
  // Shows the files of the current commit, unless they are shown already
  // and `linkedChanged` is false. True when the files were replaced.
  bool RefreshFiles(bool linkedChanged);
  // The commit row whose files are shown; -1 for none.
  int FilesCommit() const { return filesCommit_; }
  const std::vector<THistoryFileRow>& Files() const { return files_; }
  // The row of the followed file among Files(); -1 for none.
  int FollowedRow() const;
  THistoryContext Context(bool busy, int fileRow) const;

  // ---- the commands ------------------------------------------------------------------

  // The comment of a commit, for the clipboard.
  std::string CommentOf(int commitRow) const;
  // "Show Changes" of a record against the version before, in the comparer
  // the options choose; nothing for an inherited record.
  TShowChangesResult ShowChanges(int fileRow, const TOptions& options);
  // "Information for '%s'" and the record's details.
  std::string InformationCaption(int fileRow) const;
  std::string Information(int fileRow) const;
  // The record goes back to the version before (a first version's record
  // leaves the commit). Raises ERefused when a later version still uses
  // its content.
  TRecordEdit Revert(int fileRow);
  // Takes the record out of its commit; refused as Revert is.
  void RemoveFile(int fileRow);
  // The record's content, byte for byte, into the file `path`; a deletion
  // has none to save.
  void SaveContent(int fileRow, const std::string& path);
  // The name the save dialog proposes: the record's own, without folders.
  std::string SaveName(int fileRow) const;
  // The edit comment dialog's fields for a commit, and their change.
  TCommentFields CommentFields(int commitRow);
  void EditComment(int commitRow, const TCommentFields& fields);
  // The window wrote to the repository (the main window then rescans).
  bool ChangedRepository() const { return changed_; }

 private:
  TMyContaner& ShownVersion() const;
  TMyFile& Record(int fileRow) const;
  THistoryFileRow RowOf(const TMyContaner& version, const TMyFile& record) const;
  void ReadFiles();

  std::string projectDir_;
  std::string followed_;
  std::unique_ptr<THistorySession> session_;
  // The followed file's name in each listed version, by commit row.
  std::vector<std::string> followedNames_;
  std::vector<THistoryCommitRow> commits_;
  int currentCommit_ = -1;
  int filesCommit_ = -1;
  bool showLinked_ = false;
  std::vector<THistoryFileRow> files_;
  std::vector<TMyFile*> records_;  // parallel to files_
  bool changed_ = false;
};

// A commit's date as the history list shows it.
std::string HistoryDate(FileTime date);
// The lines of a comment (CR LF, LF or CR end a line; a last line end
// opens no new line).
std::vector<std::string> CommentLines(const std::string& comment);

}  // namespace pelto
