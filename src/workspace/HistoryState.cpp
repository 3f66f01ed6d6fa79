/*
 * Holds the history window's state between a background load and the user's commands: Load reads
 * the session and commit rows on a runner, and only its completion callback installs them on the
 * object. The current commit row chooses which version's records fill the parallel files_ and
 * records_ vectors, which RefreshFiles rebuilds when the commit or the linked-files choice
 * changes. Row-based commands find the record and shown version through those vectors, forward to
 * the session, set changed_ and patch the affected row in place. When a file is followed, each
 * commit row has a matching name in followedNames_, used to find that file's row.
 */
#include "workspace/HistoryState.h"

#include <algorithm>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/uMyTime.h"
#include "workspace/HistorySession.h"
#include "workspace/Rows.h"

namespace pelto {

std::string HistoryDate(FileTime date) {
  const DateTime dt = FileTimeToLocalDateTime(date);
  // A local time of exactly midnight is shown as the date alone (YYYY-MM-DD); any other time goes
  // through FormatDateTime with both.
  if (dt.Hour == 0 && dt.Minute == 0 && dt.Second == 0)
    return Format("%04d-%02d-%02d", dt.Year, dt.Month, dt.Day);
  return FormatDateTime(dt);
}

// Splits at CR, LF, or a CR LF pair taken as one break. A trailing break adds no empty last line,
// but consecutive breaks do: "a\r\n\nb" yields "a", "", "b". An empty comment yields no lines.
std::vector<std::string> CommentLines(const std::string& comment) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < comment.size(); ++i) {
    if (comment[i] != '\r' && comment[i] != '\n') continue;
    lines.push_back(comment.substr(start, i - start));
    if (comment[i] == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < comment.size()) lines.push_back(comment.substr(start));
  return lines;
}

namespace {

THistoryCommitRow CommitRow(const TVersionInfo& info) {
  THistoryCommitRow row;
  row.Version = info.Version;
  row.Date = HistoryDate(info.Date);
  row.UserName = info.UserName;
  row.Comment = info.Comment;
  // At least 1 even for an empty comment, for which CommentLines gives no lines.
  row.Lines = std::max<int>(1, static_cast<int>(CommentLines(info.Comment).size()));
  return row;
}

std::string BareName(const std::string& name) {
  // Cuts after the last '\' or ':', so "a\b.txt" gives "b.txt" and a name with neither is kept
  // whole.
  const auto cut = name.find_last_of("\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

THistoryState::THistoryState(std::string projectDir, std::string followed)
    : projectDir_(std::move(projectDir)), followed_(std::move(followed)) {}

THistoryState::~THistoryState() = default;

std::string THistoryState::Caption() const {
  std::string dir = projectDir_;
  // The folder is shown with a trailing '/', added only when it lacks one.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (followed_.empty()) return Format("History - [%s]", dir.c_str());
  return Format("History of '%s' - [%s]", ShownName(followed_).c_str(), dir.c_str());
}

THistorySession& THistoryState::Session() const {
  // session_ is null until a Load completes without error; members that need it come here and get
  // EInternalError instead of a null dereference.
  if (!session_) throw EInternalError("The history is not loaded");
  return *session_;
}

void THistoryState::Load(IRunner& runner, TDone done) {
  struct TLoaded {
    std::unique_ptr<THistorySession> Session;
    std::vector<THistoryCommitRow> Commits;
    std::vector<std::string> Followed;
  };
  // The work fills this shared value, held by both callbacks, and copies dir and followed, so the
  // object itself is touched only in the completion callback.
  auto loaded = std::make_shared<TLoaded>();
  runner.Run(
      "Reading the history",
      [loaded, dir = projectDir_, followed = followed_](TProgress& progress) {
        auto session = std::make_unique<THistorySession>(dir);
        // The session opens even without a repository, so its absence is reported here.
        if (!session->HasRepository())
          throw ENotFound(Format("No repository found at '%s'", dir.c_str()));
        if (followed.empty()) {
          for (const TVersionInfo& info : session->Infos()) {
            progress.CheckCancelled();
            loaded->Commits.push_back(CommitRow(info));
          }
        } else {
          // With a followed file only the versions in its log are listed, and for each the name
          // the file had there (its first step's Name, or the followed name when the entry has no
          // steps) is kept at the same index as the row.
          for (const TFileLogEntry& entry : session->FileLog({followed})) {
            progress.CheckCancelled();
            loaded->Commits.push_back(CommitRow(session->Info(entry.Version)));
            loaded->Followed.push_back(entry.Files.empty() ? followed : entry.Files.front().Name);
          }
        }
        loaded->Session = std::move(session);
      },
      [this, loaded, done = std::move(done)](std::exception_ptr error) {
        // On error the previous session, rows and files stay as they were; on success the first
        // (newest) row becomes current and the files view is reset, so the next RefreshFiles
        // reads.
        if (!error) {
          session_ = std::move(loaded->Session);
          commits_ = std::move(loaded->Commits);
          followedNames_ = std::move(loaded->Followed);
          currentCommit_ = commits_.empty() ? -1 : 0;
          filesCommit_ = -1;
          files_.clear();
          records_.clear();
        }
        done(error);
      });
}

void THistoryState::SetCurrentCommit(int row) {
  // An out-of-range row means no commit is current.
  currentCommit_ = row >= 0 && row < static_cast<int>(commits_.size()) ? row : -1;
}

bool THistoryState::RefreshFiles(bool linkedChanged) {
  // Nothing to do when the files shown already belong to the current commit, unless the
  // linked-files choice changed.
  if (currentCommit_ == filesCommit_ && !linkedChanged) return false;
  files_.clear();
  records_.clear();
  // Reset before reading: if ReadFiles raises, filesCommit_ stays -1 and the next call reads
  // again.
  filesCommit_ = -1;
  if (currentCommit_ >= 0 && session_) ReadFiles();
  filesCommit_ = currentCommit_;
  return true;
}

void THistoryState::ReadFiles() {
  TMyContaner& version =
      session_->Version(commits_[static_cast<std::size_t>(currentCommit_)].Version);
  // files_ and records_ are filled together so that row i of one matches entry i of the other;
  // every edit below keeps them aligned.
  for (TMyFile* record : session_->Files(version, showLinked_)) {
    files_.push_back(RowOf(version, *record));
    records_.push_back(record);
  }
}

THistoryFileRow THistoryState::RowOf(const TMyContaner& version, const TMyFile& r) const {
  THistoryFileRow row;
  row.Stored = r.FileName();
  row.Name = ShownName(r.FileName());
  row.NamePart = BareName(r.FileName()).size();
  // A record linked to an earlier version than the one shown is inherited; that case outranks
  // deletion and addition for both the colour and the picture.
  row.Inherited = version.Version > r.LinkVersion;
  if (row.Inherited)
    row.Color = THistoryTextColor::Grey;
  else if (r.Deleted)
    row.Color = THistoryTextColor::Red;
  else if (r.ChangeKind == ckAdded)
    row.Color = THistoryTextColor::Green;
  else
    row.Color = THistoryTextColor::Black;
  // The first matching case wins: inherited, plain deletion, renamed deletion, rename, addition,
  // otherwise the default.
  if (row.Inherited)
    row.Picture = 9;
  else if (r.Deleted && !r.Renamed)
    row.Picture = 5;
  else if (r.Renamed && r.Deleted)
    row.Picture = 7;
  else if (r.Renamed)
    row.Picture = 6;
  else if (r.ChangeKind == ckAdded)
    row.Picture = 10;
  else
    row.Picture = 1;
  // A deleted rename record points to the name it was renamed to, the other record of the rename
  // to the name it came from.
  if (r.Renamed)
    row.Annotation = std::string(r.Deleted ? " (Renamed to \"" : " (Renamed from \"") +
                     ShownName(r.LinkedFileName) + "\")";
  return row;
}

int THistoryState::FollowedRow() const {
  // followedNames_ is indexed by the commit row whose files are shown; -1 when no file is
  // followed, no files are shown, or no row's stored name matches ignoring case.
  if (followed_.empty() || filesCommit_ < 0 ||
      filesCommit_ >= static_cast<int>(followedNames_.size()))
    return -1;
  const std::string name = UpperCase(followedNames_[static_cast<std::size_t>(filesCommit_)]);
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (UpperCase(files_[i].Stored) == name) return static_cast<int>(i);
  return -1;
}

THistoryContext THistoryState::Context(bool busy, int fileRow) const {
  THistoryContext c;
  // Without a session the window counts as busy, which turns every action off.
  c.Busy = busy || !session_;
  c.CommitCurrent = currentCommit_ >= 0;
  c.FileCurrent = fileRow >= 0 && fileRow < static_cast<int>(files_.size());
  return c;
}

TMyContaner& THistoryState::ShownVersion() const {
  // Uses the commit whose files are shown rather than the current commit, so commands act on the
  // rows the user sees.
  if (filesCommit_ < 0) throw ERefused("No commit is chosen");
  return Session().Version(commits_[static_cast<std::size_t>(filesCommit_)].Version);
}

TMyFile& THistoryState::Record(int fileRow) const {
  if (fileRow < 0 || fileRow >= static_cast<int>(records_.size()))
    throw ERefused("No file is chosen");
  return *records_[static_cast<std::size_t>(fileRow)];
}

std::string THistoryState::CommentOf(int commitRow) const {
  if (commitRow < 0 || commitRow >= static_cast<int>(commits_.size())) return {};
  return Session().Info(commits_[static_cast<std::size_t>(commitRow)].Version).Comment;
}

TShowChangesResult THistoryState::ShowChanges(int fileRow, const TOptions& options) {
  TMyFile& record = Record(fileRow);
  TMyContaner& version = ShownVersion();
  // An inherited record (the shown version newer than its LinkVersion) gives an empty result,
  // matching Show Changes staying enabled yet doing nothing for it.
  if (version.Version > record.LinkVersion) return {};
  return Session().ShowChanges(version, record, options);
}

std::string THistoryState::InformationCaption(int fileRow) const {
  return Format("Information for '%s'", ShownName(Record(fileRow).FileName()).c_str());
}

std::string THistoryState::Information(int fileRow) const {
  // Folders as people read them: the text holds no other backslash.
  return ShownName(THistorySession::Information(ShownVersion(), Record(fileRow)));
}

TRecordEdit THistoryState::Revert(int fileRow) {
  TMyFile& record = Record(fileRow);
  TMyContaner& version = ShownVersion();
  // The record count taken before tells afterwards whether the revert removed the record from the
  // version instead of changing it.
  const std::size_t before = Session().Files(version, true).size();
  if (!Session().RevertRecord(version, record)) return TRecordEdit::Nothing;
  changed_ = true;
  const auto at = static_cast<std::size_t>(fileRow);
  if (Session().Files(version, true).size() < before) {
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(at));
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(at));
    return TRecordEdit::Removed;
  }
  // The record remains; its row is rebuilt since colour, picture and annotation may differ after
  // the revert.
  files_[at] = RowOf(version, record);
  return TRecordEdit::Changed;
}

void THistoryState::RemoveFile(int fileRow) {
  TMyFile& record = Record(fileRow);
  // The row is erased only after RemoveRecord returns, so if it raises the rows still match the
  // version.
  Session().RemoveRecord(ShownVersion(), record);
  changed_ = true;
  const auto at = static_cast<std::ptrdiff_t>(fileRow);
  files_.erase(files_.begin() + at);
  records_.erase(records_.begin() + at);
}

void THistoryState::SaveContent(int fileRow, const std::string& path) {
  TMyFile& record = Record(fileRow);
  // A deleted record has no content, so it is refused before anything is read.
  if (record.Deleted)
    throw ERefused(Format("'%s' is deleted in version %d: there is no content to save",
                          ShownName(record.FileName()).c_str(), ShownVersion().Version));
  // Content raises ENotFound when the holding version is missing, so no file is written then.
  platform::WriteFileAtomic(path, Session().Content(record));
}

std::string THistoryState::SaveName(int fileRow) const {
  return BareName(Record(fileRow).FileName());
}

TCommentFields THistoryState::CommentFields(int commitRow) {
  if (commitRow < 0 || commitRow >= static_cast<int>(commits_.size()))
    throw ERefused("No commit is chosen");
  // Read afresh from the session rather than from the row; the date is handed back as local time
  // for editing.
  const TVersionInfo info = Session().Info(commits_[static_cast<std::size_t>(commitRow)].Version);
  return {info.UserName, info.EMail, info.Comment, FileTimeToLocalDateTime(info.Date)};
}

void THistoryState::EditComment(int commitRow, const TCommentFields& fields) {
  if (commitRow < 0 || commitRow >= static_cast<int>(commits_.size()))
    throw ERefused("No commit is chosen");
  THistoryCommitRow& row = commits_[static_cast<std::size_t>(commitRow)];
  THistorySession& session = Session();
  // The local time from the fields is converted back to UTC before the session writes it.
  session.EditCommit(session.Version(row.Version), fields.Comment, fields.UserName, fields.EMail,
                     DateTimeToFileTimeUTC(fields.Local));
  changed_ = true;
  // The row is rebuilt from the rewritten header so its date, author, comment and line count show
  // the edit.
  row = CommitRow(session.Info(row.Version));
}

}  // namespace pelto
