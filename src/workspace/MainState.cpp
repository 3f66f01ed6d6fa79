/*
 * Implements the widget-free main window state: it loads and saves settings, builds the texts the
 * window shows, and forwards every command to the held TWorkspace. Asynchronous operations wrap
 * the caller's `done`, so that when the runner completes, Scanned adds a loaded project to the
 * recent list and saves it, and commands record a status line in lastDone_ through Done or
 * LinesDone. The commit comment is kept across scans. SetMode fills it with the last commit's
 * comment and remembers that fill in filledComment_, so leaving the mode can take back a fill
 * nobody edited. Line-level commands run RequirePart before touching the workspace, so a refused
 * row raises with nothing changed.
 */
#include "workspace/MainState.h"

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "settings/uCommandLine.h"
#include "workspace/LinePicks.h"
#include "workspace/Rows.h"
#include "workspace/ShelvesState.h"

namespace pelto {

TMainState::TMainState(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

// ---- settings ---------------------------------------------------------------------

std::vector<std::exception_ptr> TMainState::LoadSettings() {
  std::vector<std::exception_ptr> errors;
  // Each loader runs under its own try, so a failure in one still lets the later ones run. The
  // exceptions are collected in call order: options, file types, then recent projects.
  auto attempt = [&](auto&& load) {
    try {
      load();
    } catch (...) {
      errors.push_back(std::current_exception());
    }
  };
  attempt([&] { LoadOptions(options_); });
  attempt([] { LoadFileTypes(); });
  attempt([&] { recent_.LoadFromFile(RecentProjectsFilePath()); });
  return errors;
}

void TMainState::ChangeOptions(const TOptions& options) {
  // Equal options return early, so SaveOptions is called only when something differs.
  if (options.Equals(options_)) return;
  options.AssignTo(options_);
  SaveOptions(options_);
}

TRecentProjectsMenu TMainState::RecentProjectsMenu() const {
  return recent_.FillMenu(workspace_.IsLoaded());
}

// ---- what the window shows ----------------------------------------------------------

std::optional<std::string> TMainState::StartupFolder() const {
  // With no arguments there is nothing to parse, so no folder is named.
  if (arguments_.empty()) return std::nullopt;
  TCommandLineParser parser;
  parser.Parse(arguments_);
  const TCommandLineParameter* open = parser.Find("open");
  // An empty value names no folder (it would otherwise be the root).
  if (!open || open->Value.empty()) return std::nullopt;
  // A relative folder is taken from the current directory, once.
  return platform::WithTrailingSeparator(platform::AbsolutePath(open->Value));
}

std::string TMainState::StartFolder() const {
  return workspace_.ProjectDir().empty() ? platform::CurrentDirectory() : workspace_.ProjectDir();
}

std::string TMainState::Caption() const {
  if (!workspace_.IsLoaded()) return kTitle;
  std::string dir = workspace_.ProjectDir();
  // Drops one trailing slash for the caption but keeps a lone "/" so the root still shows:
  // "/home/u/proj/" gives "Pelto - [/home/u/proj]".
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return std::string(kTitle) + " - [" + dir + "]";
}

TActionContext TMainState::Context(int selectedRows) const {
  return ActionContextOf(workspace_, focus_, selectedRows);
}

// ---- the status bar ------------------------------------------------------------------

namespace {

std::string Files(size_t count) {
  // A count of 1 gives "1 file"; 0 and 2 give "0 files" and "2 files".
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string Lines(int count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// Raises when only the whole of `row` can be `done`; returns its shown name.
std::string RequirePart(const TListItemData& row, bool stagedList, const char* done) {
  std::string name = ShownName(StoredName(row));
  // WholeOnly returns a reason text when the row can only move whole and null when a part may. The
  // reason is set into the message, as in "'a.bin' is <reason>: only the whole file can be
  // staged".
  if (const char* why = TWorkspace::WholeOnly(row, stagedList))
    throw ERefused(Format("'%s' is %s: only the whole file can be %s", name.c_str(), why, done));
  return name;
}

}  // namespace

std::string TMainState::ListsSummary() const {
  if (!workspace_.IsLoaded()) return {};
  std::string text = std::to_string(workspace_.UnstagedCount()) + " unstaged, " +
                     std::to_string(workspace_.StagedCount()) + " staged";
  if (!workspace_.HasRepository())
    text += " - no repository here yet: the first commit creates one";
  return text;
}

std::string TMainState::ProblemNotice() const {
  std::string text;
  for (const TRepositoryProblem& p : workspace_.Problems()) {
    // Problems are joined one per line, and each remedy, when present, follows its description
    // after a space.
    if (!text.empty()) text += "\n";
    text += p.What;
    if (!p.Remedy.empty()) text += " " + p.Remedy;
  }
  return text;
}

std::string TMainState::EmptyListText() const {
  return workspace_.IsLoaded() ? "No changes" : "";
}

int TMainState::Done(const char* verb, int count) {
  // A count of zero or less leaves the previous status line in place. The count is returned
  // unchanged, so Done("Staged", 3) sets "Staged 3 files" and returns 3.
  if (count > 0) lastDone_ = std::string(verb) + " " + Files(static_cast<size_t>(count));
  return count;
}

// ---- opening and scanning -------------------------------------------------------------

std::exception_ptr TMainState::Scanned(std::exception_ptr error) {
  // A failed scan, or one that left nothing loaded, passes its error through untouched and adds
  // nothing to the recent list.
  if (error || !workspace_.IsLoaded()) return error;
  // A copy taken before Add lets the file be written only when Add actually changed the list.
  const std::vector<std::string> before = recent_.Items;
  recent_.Add(workspace_.ProjectDir());
  // Rescanning the project at the top of the list changes nothing there.
  if (recent_.Items == before) return nullptr;
  // A save failure is returned as the error even though the scan succeeded; the list in memory
  // keeps the addition.
  try {
    recent_.SaveToFile(RecentProjectsFilePath());
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void TMainState::OpenProject(const std::string& dir, IRunner& runner, TDone done) {
  // Clearing first keeps a message about the previous folder's command from showing against the
  // new one.
  lastDone_.clear();
  workspace_.OpenProject(
      dir, runner, [this, done](std::exception_ptr error) { done(Scanned(error)); },
      TCommitMode::NewCommit);
}

void TMainState::OpenRecentProject(int index, IRunner& runner, TDone done) {
  // An index outside the list completes at once with no error and opens nothing.
  if (index < 0 || index >= static_cast<int>(recent_.Items.size())) return done(nullptr);
  // The folder is copied out because Scanned and the erase below change recent_.Items while dir is
  // still needed.
  const std::string dir = recent_.Items[static_cast<size_t>(index)];
  OpenProject(dir, runner, [this, dir, done](std::exception_ptr error) {
    // A folder that is gone leaves the list (the scan forgot it).
    if (error && workspace_.ProjectDir().empty()) {
      // Removes every entry equal to dir. A save failure is swallowed so that done still receives
      // the scan's own error.
      std::erase(recent_.Items, dir);
      try {
        recent_.SaveToFile(RecentProjectsFilePath());
      } catch (const std::exception&) {
        // The folder's own error says more; the list is right in memory.
      }
    }
    done(error);
  });
}

void TMainState::Rescan(IRunner& runner, TDone done) {
  workspace_.Rescan(runner, [this, done](std::exception_ptr error) { done(Scanned(error)); });
}

// Like OpenProject, both rescans route completion through Scanned, so the recent list is updated
// after each one that loads.
void TMainState::Rescan(std::span<const std::string> changedNames, IRunner& runner, TDone done) {
  workspace_.Rescan(changedNames, runner,
                    [this, done](std::exception_ptr error) { done(Scanned(error)); });
}

void TMainState::SetMode(TCommitMode mode, IRunner& runner, TDone done) {
  workspace_.SetMode(mode, runner, [this, done](std::exception_ptr error) {
    if (!error) {
      // With no fill recorded, the comment is replaced whatever it holds. Once a fill is recorded,
      // it is refreshed only while the comment still equals that fill, so edits made after the
      // fill survive a later SetMode.
      if (workspace_.ChangingLastCommit()) {
        if (filledComment_.empty() || comment_ == filledComment_)
          comment_ = filledComment_ = workspace_.LastCommitComment();
      } else if (!filledComment_.empty()) {
        // The last commit's comment, untouched, is no comment for a new one.
        if (comment_ == filledComment_) comment_.clear();
        // Leaving the mode forgets the fill either way, so an edited comment stays as the user's
        // own text.
        filledComment_.clear();
      }
    }
    done(Scanned(error));
  });
}

void TMainState::Close() {
  lastDone_.clear();
  workspace_.Close();
}

// ---- the commands -------------------------------------------------------------------------

void TMainState::Commit(IRunner& runner, TCommitDone done) {
  TCommitRequest request;
  request.Comment = comment_;
  request.Options = &options_;
  // Counted before the commit runs, because the commit's rescan can change the staged count before
  // the completion runs.
  const size_t files = workspace_.StagedCount();
  workspace_.Commit(request, runner,
                    [this, done, files](std::exception_ptr error, const TCommitOutcome& outcome) {
                      // On failure the comment and its fill are kept for another try.
                      // outcome.Changed picks "Changed" over "Committed": version 12 with 3 staged
                      // files gives "Committed version 12: 3 files".
                      if (!error) {
                        comment_.clear();
                        filledComment_.clear();
                        lastDone_ = Format(
                            outcome.Changed ? "Changed version %d: %s" : "Committed version %d: %s",
                            static_cast<int>(outcome.Version), Files(files).c_str());
                      }
                      done(error, outcome);
                    });
}

void TMainState::UpdateCache(IRunner& runner, TDone done) {
  workspace_.RebuildCache(runner, std::move(done));
}

void TMainState::Stage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done) {
  // Done records the status line before the caller's completion runs, so the window reads an
  // up-to-date LastDone there.
  workspace_.Stage(rows, runner, [this, done](std::exception_ptr error, int count) {
    done(error, Done("Staged", count));
  });
}

void TMainState::Unstage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done) {
  workspace_.Unstage(rows, runner, [this, done](std::exception_ptr error, int count) {
    done(error, Done("Unstaged", count));
  });
}

// In the synchronous forms, an exception from the workspace propagates before Done runs, so the
// status line is left as it was.
int TMainState::Stage(std::span<TListItemData* const> rows) {
  return Done("Staged", workspace_.Stage(rows));
}

int TMainState::Unstage(std::span<TListItemData* const> rows) {
  return Done("Unstaged", workspace_.Unstage(rows));
}

std::string TMainState::RevertQuestion(std::span<TListItemData* const> rows) {
  std::string names;
  for (const TListItemData* row : rows)
    names += (names.empty() ? "" : "\r\n") + ShownName(StoredName(*row));
  return Format("Are you shure to revert changes from:\r\n\r\n%s", names.c_str());
}

int TMainState::Revert(std::span<TListItemData* const> rows) {
  return Done("Reverted", workspace_.Revert(rows));
}

int TMainState::Ignore(std::span<TListItemData* const> rows) {
  return Done("Ignored", workspace_.Ignore(rows));
}

int TMainState::LinesDone(const char* verb, const std::string& name, const TLinePick& pick,
                          int count) {
  // The message counts the pick's lines through PickedLines, while the return value is the
  // workspace's count, e.g. "Staged 3 lines of a.txt".
  if (count > 0) lastDone_ = std::string(verb) + " " + Lines(PickedLines(pick)) + " of " + name;
  return count;
}

int TMainState::StageLines(TListItemData& row, const TLinePick& pick) {
  // Checked against the unstaged list (stagedList false). RequirePart raises before the workspace
  // is called, so a refused row changes nothing.
  const std::string name = RequirePart(row, false, "staged");
  return LinesDone("Staged", name, pick, workspace_.StageLines(row, pick));
}

int TMainState::UnstageLines(TListItemData& row, const TLinePick& pick) {
  // Unstaging picks from the staged list, so WholeOnly is asked with stagedList true.
  const std::string name = RequirePart(row, true, "unstaged");
  return LinesDone("Unstaged", name, pick, workspace_.UnstageLines(row, pick));
}

std::string TMainState::RevertLinesQuestion(const TListItemData& row, const TLinePick& pick) {
  // Runs the same check as RevertLines, so the question is never asked for a row that would then
  // be refused.
  const std::string name = RequirePart(row, false, "reverted");
  return Format("Revert %s of %s?\r\n\r\nThe working file loses these changes.",
                Lines(PickedLines(pick)).c_str(), name.c_str());
}

int TMainState::RevertLines(TListItemData& row, const TLinePick& pick) {
  const std::string name = RequirePart(row, false, "reverted");
  return LinesDone("Reverted", name, pick, workspace_.RevertLines(row, pick));
}

void TMainState::ShelveChanges(const std::string& comment, bool includeNew, IRunner& runner,
                               TShelfCompletion done) {
  workspace_.Shelve(
      comment, includeNew, runner,
      [this, done = std::move(done)](std::exception_ptr error, const TShelfDone& outcome) {
        // The status line is built from the outcome only on success; a failure leaves the previous
        // line.
        if (!error) lastDone_ = ShelvedText(outcome);
        done(error, outcome);
      });
}

TShowChangesResult TMainState::ShowChanges(const TListItemData& row, bool staged) {
  // The held options are passed, so the comparer chosen in them is the one used.
  return workspace_.ShowChanges(row, staged, options_);
}

}  // namespace pelto
