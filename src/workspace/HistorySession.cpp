/*
 * Wraps one engine, created and loaded in the constructor, and forwards most calls to it or to the
 * looking-back functions. The session owns that engine, so the containers and records it hands out
 * come from the engine's store. Versions and VersionNumbers walk the store's list from its end to
 * give newest first. Content and ReadContent first make the engine read a record's content and
 * raise ENotFound when it cannot. Commit edits pass their texts through TrimControls before the
 * engine writes them.
 */
#include "workspace/HistorySession.h"

#include "compare/uCompareUtils.h"
#include "engine/uPeltoEngine.h"
#include "engine/uShowChanges.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "workspace/Comparing.h"
#include "workspace/Lookback.h"

namespace pelto {

THistorySession::THistorySession(std::string_view dir)
    : engine_(std::make_unique<TPelto_Engine>(dir)) {
  // Loaded here, so the store's list and containers are available to every other member.
  engine_->Load();
}

THistorySession::~THistorySession() = default;

const std::string& THistorySession::RootDir() const {
  return engine_->RootDir;
}

bool THistorySession::HasRepository() const {
  return platform::DirectoryExists(engine_->RepositoryDir());
}

const TRepositoryProblems& THistorySession::Problems() const {
  return engine_->Problems;
}

std::vector<TMyContaner*> THistorySession::Versions() {
  // The list is walked from its last entry down, so the result is newest first; HeaderOf supplies
  // each version with its header read, where Version uses LoadedContainer.
  std::vector<TMyContaner*> versions;
  auto& list = engine_->Store->Containers;
  for (int i = list.Count() - 1; i >= 0; --i)
    versions.push_back(engine_->Store->HeaderOf(list[i].Version));
  return versions;
}

TMyContaner* THistorySession::Newest() {
  return engine_->Store->Last();
}

TMyContaner& THistorySession::Version(std::int32_t version) {
  // LoadedContainer gives null for an unknown number; that becomes ENotFound here, so callers get
  // a reference they need not check.
  TMyContaner* c = engine_->Store->LoadedContainer(version);
  if (!c) throw ENotFound(Format("Version %d not found", version));
  return *c;
}

std::vector<TMyFile*> THistorySession::Files(TMyContaner& version, bool showLinked) {
  std::vector<TMyFile*> files;
  // A record whose LinkVersion equals the container's version was changed by that version; the
  // others are inherited and are listed only with showLinked. In version 7, a record linked to 4
  // is skipped unless showLinked.
  for (TMyFile& f : version.Files)
    if (showLinked || f.LinkVersion == version.Version) files.push_back(&f);
  return files;
}

namespace {

void RequireContent(TPelto_Engine& engine, TMyFile& record) {
  // A false result means the content could not be read; the message names the record's container
  // version (0 when it has none) and the LinkVersion that should hold it.
  if (!engine.ReadContent(record, false)) {
    const TMyContaner* c = record.Container();
    throw ENotFound(
        Format("The content of '%s' in version %d is not stored (version %d is missing)",
               record.FileName().c_str(), c ? c->Version : 0, record.LinkVersion));
  }
}

}  // namespace

std::string_view THistorySession::Content(TMyFile& record) {
  // Raises before any bytes are taken, so the returned bytes are always the record's content as
  // read.
  RequireContent(*engine_, record);
  return record.Content.Bytes();
}

void THistorySession::ReadContent(TMyFile& record,
                                  const std::function<void(std::string_view)>& sink) {
  // Checked first, so a missing content raises before sink receives any piece.
  RequireContent(*engine_, record);
  record.Content.ReadPieces(sink);
}

bool THistorySession::RevertRecord(TMyContaner& version, TMyFile& record) {
  return engine_->RevertRecord(version, record);
}

void THistorySession::RemoveRecord(TMyContaner& version, TMyFile& record) {
  engine_->RemoveRecord(version, record);
}

void THistorySession::EditCommit(TMyContaner& version, std::string_view comment,
                                 std::string_view userName, std::string_view eMail, FileTime date) {
  // Only the three texts are trimmed; the date goes through as given.
  engine_->EditCommit(version, TrimControls(comment), TrimControls(userName), TrimControls(eMail),
                      date);
}

std::int32_t THistorySession::NewestVersion() const {
  // Reads the store's last entry directly, so an empty store gives 0 instead of raising as Info
  // would.
  const TMyContaner* c = engine_->Store->Last();
  return c ? c->Version : 0;
}

TVersionInfo THistorySession::Info(std::int32_t version) {
  return VersionInfo(*engine_, version);
}

std::vector<TVersionInfo> THistorySession::Infos() {
  std::vector<TVersionInfo> infos;
  // Built on Versions, so every header is read; a caller showing only a few should take
  // VersionNumbers and call Info for those.
  for (const TMyContaner* c : Versions())
    infos.push_back({c->Version, c->Date, c->UserName, c->EMail, c->Comment});
  return infos;
}

std::vector<std::int32_t> THistorySession::VersionNumbers() const {
  std::vector<std::int32_t> numbers;
  const TMyContanerList& list = engine_->Store->Containers;
  // Reserves for the whole list and reads only each entry's Version field, no header.
  numbers.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = list.Count() - 1; i >= 0; --i) numbers.push_back(list[i].Version);
  return numbers;
}

std::vector<TFileChange> THistorySession::Changes(std::int32_t version,
                                                  const std::vector<std::string>* only) {
  return VersionChanges(*engine_, version, only);
}

std::vector<TFileChange> THistorySession::Compare(std::int32_t from, std::int32_t to) {
  return CompareVersions(*engine_, from, to);
}

std::vector<TFileLogEntry> THistorySession::FileLog(const std::vector<std::string>& names,
                                                    bool follow) {
  return pelto::FileLog(*engine_, names, follow);
}

TAnnotation THistorySession::Annotate(std::string_view name, std::int32_t version) {
  return AnnotateFile(*engine_, name, version);
}

bool THistorySession::Knows(std::string_view name) const {
  TMyContaner* newest = engine_->Store->Last();
  if (!newest) return false;
  // Last() may give an unloaded container; it is swapped for its loaded form before its files are
  // read.
  if (!newest->Loaded) newest = engine_->Store->LoadedContainer(newest->Version);
  if (newest->Files.PositionOf(name) >= 0) return true;
  // After an exact name, any record whose upper-cased name starts with the upper-cased name plus
  // '\' counts, so "src" matches "SRC\main.c" but not "srcx.c". An empty name gives an empty
  // prefix, so any record matches and only an empty newest version gives false.
  const std::string prefix = name.empty() ? std::string() : UpperCase(name) + "\\";
  for (int i = 0; i < newest->Files.Count(); ++i)
    if (UpperCase(newest->Files.NameAt(i)).starts_with(prefix)) return true;
  return false;
}

std::string THistorySession::Information(const TMyContaner& version, const TMyFile& record) {
  const std::string& name = record.FileName();
  // Splits at the last backslash: "a\b\c.txt" gives FileName "c.txt" and FilePath "a\b"; a name
  // without one has an empty path.
  const auto slash = name.rfind('\\');
  const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  // The size of the content as held: 0 while it lives in an earlier commit
  // and was not read.
  const long long size = record.Content.Empty() ? 0 : static_cast<long long>(record.Content.Size());
  return Format(
      "FileName: '%s'\n\rFilePath: '%s'\n\rFileSize: %lld\n\rRevision: %d\n\rLinkVersion: "
      "%d\n\rContainerVersion: %d\n\rRenamed: %s\n\rLinkedFileName: '%s'",
      bare.c_str(), folder.c_str(), size, record.Revision, record.LinkVersion, version.Version,
      record.Renamed ? "True" : "False", record.LinkedFileName.c_str());
}

TShowChangesResult THistorySession::ShowChanges(TMyContaner& version, TMyFile& record,
                                                const TOptions& options) {
  // The preparation is wrapped in a lambda handed to ShowComparison; GetComparer picks the
  // comparer from the options.
  return ShowComparison(GetComparer(&options),
                        [&] { return PrepareHistoryComparison(*engine_, version, record); });
}

}  // namespace pelto
