/*
 * Builds the files browser's listing of one committed version. The constructor collects the names
 * of the version's files that are not deleted and whose LinkVersion is no later than the version;
 * Navigate then lists one folder of them: ".." first when below the root, then folders merged
 * ignoring case, then files, each sorted ignoring case. Rows are addressed by index, and every
 * query goes through KindOf, so an index out of range yields None and an empty name. Paths use
 * backslashes, and currentPath_ ends with one except at the root.
 */
#include "workspace/BrowserState.h"

#include <algorithm>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "store/uMyFS.h"
#include "store/uMyFSStore.h"
#include "store/uMyTime.h"
#include "workspace/HistorySession.h"
#include "workspace/Workspace.h"

namespace pelto {

namespace {

// Ignoring case first, then byte for byte, so that the order is the same
// every time.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const int c = CompareOrdinal(UpperCase(a), UpperCase(b));
  // Ties ignoring case are broken byte for byte: "Src" and "src" are equal upper-cased, then "Src"
  // comes first since 'S' sorts before 's'.
  return c != 0 ? c < 0 : CompareOrdinal(a, b) < 0;
}

bool StartsIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && SameText(name.substr(0, prefix.size()), prefix);
}

// The newest commit, or a container that is no commit of the store's list.
bool IsNewest(const TMyFS_Engine& store, const TMyContaner& container) {
  // A container not owned by the store's list counts as newest.
  return container.Owner != &store.Containers || store.Last() == &container;
}

}  // namespace

TBrowserState TBrowserState::OfBase(const TWorkspace& workspace) {
  const TPeltoEngine_Loader* loader = workspace.Loader();
  const TPelto_Engine* engine = workspace.Engine();
  if (!engine || !loader || !loader->Base)
    throw ERefused("Nothing is committed yet: there are no files to browse");
  return TBrowserState(*loader->Base, IsNewest(*engine->Store, *loader->Base));
}

TBrowserState TBrowserState::OfVersion(THistorySession& session, std::int32_t version) {
  TMyContaner& container = session.Version(version);
  return TBrowserState(container, IsNewest(*session.Engine().Store, container));
}

TBrowserState::TBrowserState(const TMyContaner& container, bool newest)
    : version_(container.Version), date_(container.Date) {
  // Version 0 is the index; otherwise the newest commit is titled master.
  titleKind_ = version_ == 0 ? TBrowserTitleKind::Index
               : newest      ? TBrowserTitleKind::Master
                             : TBrowserTitleKind::Revision;
  for (const TMyFile& f : container.Files)
    if (!f.Deleted && f.LinkVersion <= version_) names_.push_back(f.FileName());
  Navigate({});
}

std::string TBrowserState::Title(const TDateFormat& formatDate) const {
  if (titleKind_ == TBrowserTitleKind::Index) return "Current Index:";
  const DateTime local = FileTimeToLocalDateTime(date_);
  // At exactly midnight the title shows the date alone.
  const bool midnight = local.Hour == 0 && local.Minute == 0 && local.Second == 0;
  const std::string date = formatDate(local, !midnight);
  return titleKind_ == TBrowserTitleKind::Revision
             ? Format("revision: %d (date %s):", version_, date.c_str())
             : Format("master, revision %d (date %s):", version_, date.c_str());
}

std::string TBrowserState::Title() const {
  return Title([](const DateTime& local, bool withTime) {
    const std::string text = FormatDateTime(local);
    // Without the time only the first ten characters of the formatted text are kept.
    return withTime ? text : text.substr(0, 10);
  });
}

void TBrowserState::Navigate(std::string_view folder) {
  // For example "src\lib" becomes "src\lib\"; the root stays empty.
  currentPath_ = folder.empty() ? std::string() : std::string(folder) + "\\";
  std::vector<std::string> folders;
  std::vector<std::string> files;
  for (const std::string& name : names_) {
    // Folder names are matched ignoring case, as the repository looks names
    // up: "Src\a" and "src\b" are one folder.
    if (!StartsIgnoringCase(name, currentPath_)) continue;
    const std::string_view rest = std::string_view(name).substr(currentPath_.size());
    // With currentPath_ "src\", "src\lib\a.c" gives folder "lib" and "src\b.c" gives file "b.c".
    const std::size_t slash = rest.find('\\');
    if (slash == std::string_view::npos)
      files.emplace_back(rest);
    else
      folders.emplace_back(rest.substr(0, slash));
  }
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  // The sort puts names equal ignoring case next to each other, so unique merges them and keeps
  // the first, "Src" before "src".
  folders.erase(
      std::unique(folders.begin(), folders.end(),
                  [](const std::string& a, const std::string& b) { return SameText(a, b); }),
      folders.end());
  std::sort(files.begin(), files.end(), LessIgnoringCase);

  rows_.clear();
  rows_.reserve(folders.size() + files.size() + 1);
  // ".." is marked a folder; KindOf tells it apart by its position.
  if (!currentPath_.empty()) rows_.push_back({"..", true});
  for (std::string& f : folders) rows_.push_back({std::move(f), true});
  for (std::string& f : files) rows_.push_back({std::move(f), false});
}

TBrowserRowKind TBrowserState::KindOf(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return TBrowserRowKind::None;
  const TBrowserRow& r = rows_[static_cast<std::size_t>(row)];
  if (!r.Folder) return TBrowserRowKind::File;
  // ".." is only ever the first row below the root.
  return row == 0 && !currentPath_.empty() ? TBrowserRowKind::Up : TBrowserRowKind::Folder;
}

bool TBrowserState::Open(int row) {
  switch (KindOf(row)) {
    case TBrowserRowKind::Up: {
      // The trailing backslash is dropped and the path cut at the one before: "src\lib\" goes to
      // "src", "src\" to the root.
      const std::string_view here(currentPath_.data(), currentPath_.size() - 1);
      const std::size_t slash = here.rfind('\\');
      Navigate(slash == std::string_view::npos ? std::string_view() : here.substr(0, slash));
      return true;
    }
    case TBrowserRowKind::Folder:
      Navigate(currentPath_ + rows_[static_cast<std::size_t>(row)].Name);
      return true;
    default:
      return false;
  }
}

std::string TBrowserState::SelectedFile(int row) const {
  // Empty for any row that is not a file, ".." included.
  if (KindOf(row) != TBrowserRowKind::File) return {};
  return currentPath_ + rows_[static_cast<std::size_t>(row)].Name;
}

std::string TBrowserState::SelectedFolder(int row) const {
  if (KindOf(row) != TBrowserRowKind::Folder) return {};
  return currentPath_ + rows_[static_cast<std::size_t>(row)].Name;
}

TBrowserContext TBrowserState::Context(int current, bool pickMode, bool historyAvailable) const {
  TBrowserContext c;
  c.PickMode = pickMode;
  c.Current = KindOf(current);
  c.HistoryAvailable = historyAvailable;
  return c;
}

}  // namespace pelto
