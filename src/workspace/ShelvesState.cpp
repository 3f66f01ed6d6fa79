/*
 * Keeps a copy of the workspace's shelf list and turns it into the window's texts, questions and
 * status lines. Every method taking a row goes through At, so a row out of range yields nothing:
 * null, an empty list, an empty question, or no call at all. Apply and Drop go through the
 * workspace, reread the list afterwards, and set lastDone_ only when the operation succeeded.
 * Pointers returned by At stay valid only until the next Refresh replaces the vector.
 */
#include "workspace/ShelvesState.h"

#include "platform/Errors.h"
#include "workspace/History.h"
#include "workspace/Rows.h"

namespace pelto {

namespace {

// Singular only for exactly one: 0 gives "0 files", 1 gives "1 file", 3 gives "3 files".
std::string Files(int count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

std::string ShelvedText(const TShelfDone& done) {
  return Format("Shelved %s as shelf %d", Files(done.Files).c_str(), done.Id);
}

std::string AppliedText(const TShelfDone& done) {
  return Format("Applied shelf %d: %s", done.Id, Files(done.Files).c_str());
}

TShelvesState::TShelvesState(TWorkspace& workspace) : workspace_(workspace) {
  Refresh();
}

void TShelvesState::Refresh() {
  // Without an engine the list is emptied instead of asking the workspace for shelves.
  shelves_ = workspace_.HasEngine() ? workspace_.Shelves() : std::vector<TShelfInfo>{};
}

const TShelfInfo* TShelvesState::At(int row) const {
  if (row < 0 || row >= static_cast<int>(shelves_.size())) return nullptr;
  return &shelves_[static_cast<std::size_t>(row)];
}

int TShelvesState::RowOf(int id) const {
  for (std::size_t i = 0; i < shelves_.size(); ++i)
    if (shelves_[i].Id == id) return static_cast<int>(i);
  return -1;
}

std::string TShelvesState::NumberText(const TShelfInfo& shelf) {
  return std::to_string(shelf.Id);
}

std::string TShelvesState::CommentText(const TShelfInfo& shelf) {
  // Cuts at the first CR or LF: "fix\r\nmore" gives "fix"; with neither, find_first_of returns
  // npos and substr keeps the whole comment.
  return shelf.Comment.substr(0, shelf.Comment.find_first_of("\r\n"));
}

std::string TShelvesState::DateText(const TShelfInfo& shelf) {
  return ShownDate(shelf.Date);
}

std::string TShelvesState::FilesText(const TShelfInfo& shelf) {
  return Files(static_cast<int>(shelf.Files.size()));
}

std::vector<std::string> TShelvesState::FileLines(int row) const {
  std::vector<std::string> lines;
  const TShelfInfo* shelf = At(row);
  if (!shelf) return lines;
  for (const TShelfFile& f : shelf->Files) {
    // The kind's own value is written as the line's first character, then two spaces, then the
    // name.
    std::string line(1, static_cast<char>(f.Kind));
    line += "  ";
    if (f.Kind == TShelfFile::sfRenamed) line += ShownName(f.From) + " -> ";
    line += ShownName(f.Name);
    if (f.Staged) line += "  (staged)";
    lines.push_back(std::move(line));
  }
  return lines;
}

void TShelvesState::Apply(int row, bool force, IRunner& runner, TShelfCompletion done) {
  const TShelfInfo* shelf = At(row);
  // An invalid row starts nothing, and `done` is never called.
  if (!shelf) return;
  workspace_.ApplyShelf(
      shelf->Id, force, runner,
      [this, done = std::move(done)](std::exception_ptr error, const TShelfDone& outcome) {
        // An outcome that lists changed files was refused, so it leaves the previous status line
        // in place.
        if (!error && outcome.ChangedSince.empty()) lastDone_ = AppliedText(outcome);
        try {
          Refresh();
        } catch (const EPeltoError&) {
          // The list stays as it was; the operation's
          // own outcome says more.
        }
        // `done` runs after the list is reread, so it sees the new shelves; the finish uses
        // `this`, so this object must outlive the work.
        done(error, outcome);
      });
}

std::string TShelvesState::ForceQuestion(const TShelfDone& outcome) const {
  std::string names;
  // Each name starts its own CRLF line, shown with '/' between folders.
  for (const std::string& name : outcome.ChangedSince) names += "\r\n" + ShownName(name);
  return Format(
      "These files changed since shelf %d was made:\r\n%s\r\n\r\nApply it anyway, writing over "
      "them?",
      outcome.Id, names.c_str());
}

std::string TShelvesState::DropQuestion(int row) const {
  const TShelfInfo* shelf = At(row);
  if (!shelf) return {};
  const std::string comment = CommentText(*shelf);
  // The quotes appear only with a comment: Drop shelf 4 "wip" (1 file)? with one, Drop shelf 4 (1
  // file)? without.
  return Format("Drop shelf %d%s%s%s (%s)? Its changes are lost.", shelf->Id,
                comment.empty() ? "" : " \"", comment.c_str(), comment.empty() ? "" : "\"",
                FilesText(*shelf).c_str());
}

void TShelvesState::Drop(int row) {
  const TShelfInfo* shelf = At(row);
  if (!shelf) return;
  const int id = shelf->Id;
  // If DropShelf raises, neither the status line nor the list changes.
  workspace_.DropShelf(id);
  lastDone_ = Format("Dropped shelf %d", id);
  Refresh();
}

TShelvesContext TShelvesState::Context(int current, bool busy) const {
  TShelvesContext c;
  c.HasCurrent = At(current) != nullptr;
  // Either the window's own busy flag or the workspace's counts.
  c.Busy = busy || workspace_.Busy();
  c.RefusesWrites = workspace_.RefusesCommits();
  return c;
}

}  // namespace pelto
