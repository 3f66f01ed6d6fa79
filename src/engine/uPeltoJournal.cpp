#include "engine/uPeltoJournal.h"

#include <algorithm>

#include "engine/Shelves.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

// The point file names a journal may hold: nothing else is ever read on its
// word.
bool IsNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsPointFile(std::string_view name) {
  if (name == "History.txt") return true;
  constexpr std::string_view kObjects = "Objects\\", kShelves = "Shelves\\",
                             kShelf = "\\Working.dat";
  if (name.starts_with(kShelves) && name.ends_with(kShelf))
    return IsNumber(name.substr(kShelves.size(), name.size() - kShelves.size() - kShelf.size()));
  if (!name.starts_with(kObjects) || !name.ends_with(".dat")) return false;
  return IsNumber(name.substr(kObjects.size(), name.size() - kObjects.size() - 4));
}

// A number after a word of the journal (a shelf's, a version's).
bool ReadNumber(std::string_view text, int& id) {
  if (!IsNumber(text)) return false;
  id = std::stoi(std::string(text));
  return true;
}

// A pair in the form of a Rename.txt line.
std::string PairText(const TJournal::TPair& p) {
  TMyRenameData one;
  one.Add(p.first, p.second);
  std::string line = one.SaveToText();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Raises EUnsafeName for a name leading outside the working copy.
std::optional<TJournal::TPair> ReadPair(std::string_view text) {
  TMyRenameData one;
  one.LoadFromText(text);
  if (one.Count() != 1) return std::nullopt;
  return TJournal::TPair{one[0].OldName, one[0].NewName};
}

bool TakeWord(std::string_view& line, std::string_view word) {
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  return true;
}

TDigest FileSha256(const std::string& path) {
  std::optional<TSha256> sha;
  platform::ReadWorkingFileChunks(
      path, [&] { sha.emplace(); }, [&](std::string_view chunk) { sha->Update(chunk); });
  return sha->Final();
}

}  // namespace

std::string TJournal::ToText() const {
  std::string t;
  if (Point == ptHolds)
    t += "holds " + File + " " + DigestToHex(Holds) + "\r\n";
  else if (Point == ptMoved)
    t += "moved " + PairText(Move) + "\r\n";
  else
    t += "written\r\n";
  for (const TPair& p : Forget) t += "forget " + PairText(p) + "\r\n";
  for (const TPair& p : Record) t += "record " + PairText(p) + "\r\n";
  if (DeleteIndex) t += "index delete\r\n";
  for (const TPair& p : IndexMoves) t += "index move " + PairText(p) + "\r\n";
  if (LastVersion)
    t += "versions " + std::to_string(FirstVersion) + " " + std::to_string(LastVersion) + "\r\n";
  if (ShelfReset) t += "shelf reset " + std::to_string(ShelfReset) + "\r\n";
  if (ShelfApply)
    t += "shelf apply" + std::string(ShelfForce ? " force " : " ") + std::to_string(ShelfApply) +
         "\r\n";
  if (ShelfDrop) t += "shelf drop " + std::to_string(ShelfDrop) + "\r\n";
  return t;
}

std::optional<TJournal> TJournal::FromText(std::string_view text) {
  TJournal j;
  bool point = false;
  try {
    for (std::string_view line : SplitLines(text)) {
      if (line.empty()) continue;
      std::vector<TPair>* pairs = nullptr;
      if (!point && TakeWord(line, "holds ")) {
        const auto space = line.rfind(' ');
        if (space == std::string_view::npos) return std::nullopt;
        j.File = std::string(line.substr(0, space));
        if (!IsPointFile(j.File) || !DigestFromHex(line.substr(space + 1), j.Holds))
          return std::nullopt;
        j.Point = ptHolds;
        point = true;
        continue;
      }
      if (!point && TakeWord(line, "moved ")) {
        auto pair = ReadPair(line);
        if (!pair) return std::nullopt;
        j.Move = std::move(*pair);
        j.Point = ptMoved;
        point = true;
        continue;
      }
      if (!point && line == "written") {
        j.Point = ptWritten;
        point = true;
        continue;
      }
      if (line == "index delete") {
        j.DeleteIndex = true;
        continue;
      }
      if (TakeWord(line, "versions ")) {
        const auto space = line.find(' ');
        int first = 0, last = 0;
        if (space == std::string_view::npos || !ReadNumber(line.substr(0, space), first) ||
            !ReadNumber(line.substr(space + 1), last) || first > last)
          return std::nullopt;
        j.FirstVersion = first;
        j.LastVersion = last;
        continue;
      }
      if (TakeWord(line, "shelf ")) {
        bool ok = false;
        if (TakeWord(line, "reset "))
          ok = ReadNumber(line, j.ShelfReset);
        else if (TakeWord(line, "drop "))
          ok = ReadNumber(line, j.ShelfDrop);
        else if (TakeWord(line, "apply force "))
          ok = (j.ShelfForce = true, ReadNumber(line, j.ShelfApply));
        else if (TakeWord(line, "apply "))
          ok = ReadNumber(line, j.ShelfApply);
        if (!ok) return std::nullopt;
        continue;
      }
      if (TakeWord(line, "forget "))
        pairs = &j.Forget;
      else if (TakeWord(line, "record "))
        pairs = &j.Record;
      else if (TakeWord(line, "index move "))
        pairs = &j.IndexMoves;
      auto pair = pairs ? ReadPair(line) : std::nullopt;
      if (!pair) return std::nullopt;
      pairs->push_back(std::move(*pair));
    }
  } catch (const EPeltoError&) {
    return std::nullopt;
  }
  if (!point) return std::nullopt;
  return j;
}

// ---- the engine's side ---------------------------------------------------------

void TPelto_Engine::BeginJournal(const TJournal& journal) {
  platform::WriteFileAtomic(JournalFile, journal.ToText());
}

void TPelto_Engine::DropJournal() noexcept {
  try {
    platform::RemoveFile(JournalFile);
  } catch (const EPeltoError&) {
    // Left behind, it says the write did not happen, which is so.
  }
}

bool TPelto_Engine::Reached(const TJournal& j) const {
  if (j.Point == TJournal::ptWritten) return true;
  if (j.Point == TJournal::ptHolds) {
    const std::string file = platform::HostPath(RepositoryDir(), j.File);
    return platform::FileExists(file) && FileSha256(file) == j.Holds;
  }
  const auto there = [&](const std::string& name) {
    const std::string path = platform::HostPath(RootDir, name);
    return platform::PathExists(path) || platform::IsLink(path);
  };
  return there(j.Move.second) && !there(j.Move.first);
}

void TPelto_Engine::ApplyJournal(const TJournal& j) {
  for (const auto& [oldName, newName] : j.Forget)
    for (TMyRenameItem& item : Renames)
      if (SameText(item.OldName, oldName) && SameText(item.NewName, newName)) {
        Renames.Remove(&item);
        break;
      }
  for (const auto& [oldName, newName] : j.Record) {
    if (TMyRenameItem* item = Renames.FindByOld(oldName))
      Renames.SetNewName(*item, newName);
    else
      Renames.Add(oldName, newName);
  }
  if (j.DeleteIndex) Index = std::make_unique<TMyContaner>();
  for (const auto& [from, to] : j.IndexMoves)
    if (TMyFile* record = Index->Files.Find(from); record && !record->Renamed)
      record->SetFileName(to);
  if (j.ShelfApply) {
    // Into a copy first: a shelf that cannot be read leaves the index as it is.
    std::unique_ptr<TMyContaner> next = Index->Duplicate();
    try {
      if (MergeShelfIndex(*this, j.ShelfApply, *next)) Index = std::move(next);
    } catch (const EPeltoError&) {
    }
  }
}

std::string TPelto_Engine::Tidy(const TJournal& journal) {
  pending_ = journal;
  pendingCounted_ = true;
  try {
    FinishJournal();
  } catch (const EPeltoError& e) {
    return Format(
        "The change is made, but tidying up after it did not finish (%s); it is "
        "finished at the next write",
        e.what());
  }
  return {};
}

void TPelto_Engine::ReadJournal() {
  if (!platform::FileExists(JournalFile)) return;
  std::optional<TJournal> j;
  try {
    j = TJournal::FromText(platform::ReadFile(JournalFile, platform::kMaxTextFileSize));
  } catch (const EPeltoError&) {
    return;  // unreadable now: the next writer decides
  }
  // One this program did not write is dropped by the next writer.
  pending_ = j ? *j : TJournal{};
  pendingCounted_ = j && Reached(*j);
  if (pendingCounted_) ApplyJournal(*j);
}

void TPelto_Engine::FinishJournalIfAlone() {
  if (!pending_ || !repair_) return;
  try {
    WriteLock lock(*this, std::chrono::milliseconds(0));  // finishes the journal
  } catch (const EPeltoError&) {
    // Busy, read-only or full: memory holds the outcome; the next writer
    // finishes it.
  }
}

void TPelto_Engine::FinishJournal() {
  if (!pending_) return;
  // Memory already holds the outcome; disk follows it.
  if (pendingCounted_) {
    if (pending_->TouchesRenames()) SaveRenames();
    if (pending_->TouchesIndex()) {
      if (Index->Files.Empty())
        DeleteIndex();
      else
        SaveIndex();
    }
    // The working files follow the shelf: each only while it is as the
    // other side, so that doing it again changes nothing.
    if (pending_->ShelfReset) MoveShelfFiles(*this, pending_->ShelfReset, false, false);
    if (pending_->ShelfApply)
      MoveShelfFiles(*this, pending_->ShelfApply, true, pending_->ShelfForce);
    if (pending_->ShelfDrop) {
      const std::string shelf = ShelvesDir(*this) + std::to_string(pending_->ShelfDrop);
      if (platform::PathExists(shelf)) platform::RemoveFolderWhole(shelf);
    }
  } else {
    // Containers put in place for versions that were never listed.
    const std::int32_t listed = Store->Last() ? Store->Last()->Version : 0;
    for (std::int32_t v = std::max(pending_->FirstVersion, listed + 1);
         v > 0 && v <= pending_->LastVersion; ++v)
      platform::RemoveFile(Store->VersionFile(v));
  }
  platform::RemoveFile(JournalFile);
  pending_.reset();
}

}  // namespace pelto
