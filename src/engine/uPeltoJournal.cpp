#include "engine/uPeltoJournal.h"

#include <limits>
#include <memory>
#include <unordered_map>

#include "engine/Shelves.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

constexpr std::string_view kObjects = "Objects\\";

// The version of a container file name below the repository folder
// ("Objects\3.dat"); 0 when it is not one. Nothing else is ever read or
// deleted on a journal's word.
std::int32_t ContainerVersion(std::string_view name) {
  if (!name.starts_with(kObjects) || !name.ends_with(".dat")) return 0;
  const std::string_view digits = name.substr(kObjects.size(), name.size() - kObjects.size() - 4);
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(v) : 0;
}

// A shelf's number in "Shelves\N\Working.dat"; 0 when it is not that.
int ShelfOf(std::string_view name) {
  constexpr std::string_view kShelves = "Shelves\\", kShelf = "\\Working.dat";
  if (!name.starts_with(kShelves) || !name.ends_with(kShelf)) return 0;
  const std::string_view digits =
      name.substr(kShelves.size(), name.size() - kShelves.size() - kShelf.size());
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string ShelfFile(int id) {
  return "Shelves\\" + std::to_string(id) + "\\Working.dat";
}

bool IsPointFile(std::string_view name) {
  return name == "History.txt" || ContainerVersion(name) > 0 || ShelfOf(name) > 0;
}

// A number after a word of the journal (a shelf's).
bool ReadNumber(std::string_view text, int& id) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return false;
  id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + (c - '0');
  }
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

// A pair whose names the engine would take: inside the working copy and
// outside the repository folder (raises EUnsafeName otherwise).
std::optional<TJournal::TPair> ReadPair(std::string_view text) {
  TMyRenameData one;
  one.LoadFromText(text);
  if (one.Count() != 1) return std::nullopt;
  TPelto_Engine::CheckWorkingName(one[0].OldName);
  TPelto_Engine::CheckWorkingName(one[0].NewName);
  return TJournal::TPair{one[0].OldName, one[0].NewName};
}

bool TakeWord(std::string_view& line, std::string_view word) {
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  return true;
}

// "<file> <digest>": false when it is not that.
bool ReadFileAndDigest(std::string_view line, std::string& file, TDigest& digest) {
  const auto space = line.rfind(' ');
  if (space == std::string_view::npos) return false;
  file = std::string(line.substr(0, space));
  return DigestFromHex(line.substr(space + 1), digest);
}

std::string ProofText(const TJournal::TProof& p) {
  return p.Digest ? DigestToHex(*p.Digest) : std::string("none");
}

bool ReadProof(std::string_view text, TJournal::TProof& p) {
  p.Known = true;
  if (text == "none") {
    p.Digest.reset();
    return true;
  }
  TDigest d{};
  if (!DigestFromHex(text, d)) return false;
  p.Digest = d;
  return true;
}

// The digest of one of the repository's own files, read piece by piece;
// none when it is not there.
TJournal::TProof ProofOf(const std::string& path) {
  TJournal::TProof p;
  p.Known = true;
  if (!platform::PathExists(path)) return p;
  std::uint64_t size = 0;
  const platform::UniqueFd fd = platform::OpenOwnFile(path, &size);
  TSha256 sha;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::uint64_t at = 0;;) {
    const std::string piece = platform::ReadRange(fd, at, kPiece, path);
    if (piece.empty()) break;
    sha.Update(piece);
    at += piece.size();
  }
  p.Digest = sha.Final();
  return p;
}

// The pending renames as the tidying leaves them: linear in the renames
// and the journal's pairs, and the items that stay keep their place (rows
// point at them).
void TidyRenames(TMyRenameData& renames, const TJournal& j) {
  auto key = [](std::string_view oldName, std::string_view newName) {
    return UpperCase(oldName) + '\0' + UpperCase(newName);
  };
  if (!j.Forget.empty()) {
    // A repeated line gives a second item; each forget takes one.
    std::unordered_map<std::string, int> forget;
    for (const auto& [oldName, newName] : j.Forget) ++forget[key(oldName, newName)];
    std::vector<std::unique_ptr<TMyRenameItem>> all = renames.ExtractAll();
    for (std::unique_ptr<TMyRenameItem>& item : all) {
      const auto it = forget.find(key(item->OldName, item->NewName));
      if (it != forget.end() && it->second > 0) {
        --it->second;
        continue;
      }
      renames.OwningList<TMyRenameItem>::Add(std::move(item));
    }
  }
  if (j.Record.empty()) return;
  std::unordered_map<std::string, TMyRenameItem*> byOld;
  for (TMyRenameItem& item : renames) byOld.emplace(UpperCase(item.OldName), &item);
  for (const auto& [oldName, newName] : j.Record) {
    const auto [it, fresh] = byOld.emplace(UpperCase(oldName), nullptr);
    if (fresh)
      it->second = &renames.Add(oldName, newName);
    else
      renames.SetNewName(*it->second, newName);
  }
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
  for (const TCreated& c : Creates) t += "creates " + c.File + " " + DigestToHex(c.Holds) + "\r\n";
  if (IndexWas.Known) t += "index was " + ProofText(IndexWas) + "\r\n";
  if (RenamesWas.Known) t += "renames was " + ProofText(RenamesWas) + "\r\n";
  if (RenamesBecome.Known) t += "renames become " + ProofText(RenamesBecome) + "\r\n";
  for (const TPair& p : Forget) t += "forget " + PairText(p) + "\r\n";
  for (const TPair& p : Record) t += "record " + PairText(p) + "\r\n";
  if (DeleteIndex) t += "index delete\r\n";
  for (const TPair& p : IndexMoves) t += "index move " + PairText(p) + "\r\n";
  if (ShelfReset) t += "shelf reset " + std::to_string(ShelfReset) + "\r\n";
  if (ShelfApply)
    t += "shelf apply" + std::string(ShelfForce ? " force " : " ") + std::to_string(ShelfApply) +
         "\r\n";
  if (ShelfDrop) t += "shelf drop " + std::to_string(ShelfDrop) + "\r\n";
  if (ShelfDropWas.Known) t += "shelf was " + ProofText(ShelfDropWas) + "\r\n";
  return t;
}

std::optional<TJournal> TJournal::FromText(std::string_view text, std::string* why) {
  TJournal j;
  bool point = false;
  int number = 0;
  auto refuse = [&](std::string reason) -> std::optional<TJournal> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  try {
    for (std::string_view line : SplitLines(text)) {
      ++number;
      if (line.empty()) continue;
      const std::string shown = Printable(line.substr(0, 200));
      std::vector<TPair>* pairs = nullptr;
      if (!point && TakeWord(line, "holds ")) {
        if (!ReadFileAndDigest(line, j.File, j.Holds) || !IsPointFile(j.File))
          return refuse(Format("line %d ('%s') names no file it may", number, shown.c_str()));
        j.Point = ptHolds;
        point = true;
        continue;
      }
      if (!point && TakeWord(line, "moved ")) {
        auto pair = ReadPair(line);
        if (!pair) return refuse(Format("line %d ('%s') is no move", number, shown.c_str()));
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
      if (TakeWord(line, "creates ")) {
        TCreated c;
        if (!ReadFileAndDigest(line, c.File, c.Holds) || ContainerVersion(c.File) == 0)
          return refuse(Format("line %d ('%s') names no file it may", number, shown.c_str()));
        j.Creates.push_back(std::move(c));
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
        else if (TakeWord(line, "was "))
          ok = ReadProof(line, j.ShelfDropWas);
        if (!ok) return refuse(Format("line %d ('%s') is not understood", number, shown.c_str()));
        continue;
      }
      TProof* proof = TakeWord(line, "index was ")        ? &j.IndexWas
                      : TakeWord(line, "renames was ")    ? &j.RenamesWas
                      : TakeWord(line, "renames become ") ? &j.RenamesBecome
                                                          : nullptr;
      if (proof) {
        if (!ReadProof(line, *proof))
          return refuse(Format("line %d ('%s') holds no digest", number, shown.c_str()));
        continue;
      }
      if (line == "index delete") {
        j.DeleteIndex = true;
        continue;
      }
      if (TakeWord(line, "forget "))
        pairs = &j.Forget;
      else if (TakeWord(line, "record "))
        pairs = &j.Record;
      else if (TakeWord(line, "index move "))
        pairs = &j.IndexMoves;
      auto pair = pairs ? ReadPair(line) : std::nullopt;
      if (!pair) return refuse(Format("line %d ('%s') is not understood", number, shown.c_str()));
      pairs->push_back(std::move(*pair));
    }
  } catch (const EPeltoError& e) {
    return refuse(Format("line %d: %s", number, e.what()));
  }
  if (!point) return refuse("it names no point");
  return j;
}

// ---- the engine's side ---------------------------------------------------------

void TPelto_Engine::BeginJournal(TJournal& journal) {
  // What the tidying will change is named as it is now, and Rename.txt as
  // the tidying leaves it: whoever finishes the write changes a file only
  // while it still holds that.
  if (journal.TouchesIndex()) journal.IndexWas = ProofOf(IndexFile());
  if (journal.TouchesRenames()) {
    journal.RenamesWas = ProofOf(RenameFile);
    TMyRenameData after;
    for (const TMyRenameItem& item : Renames) after.Add(item.OldName, item.NewName);
    TidyRenames(after, journal);
    journal.RenamesBecome.Known = true;
    if (!after.Empty()) journal.RenamesBecome.Digest = CalcSha256(after.SaveToText());
  }
  if (journal.ShelfDrop)
    journal.ShelfDropWas =
        ProofOf(platform::HostPath(RepositoryDir(), ShelfFile(journal.ShelfDrop)));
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
    return platform::FileExists(file) && ProofOf(file).Digest == j.Holds;
  }
  const auto there = [&](const std::string& name) {
    const std::string path = platform::HostPath(RootDir, name);
    return platform::PathExists(path) || platform::IsLink(path);
  };
  return there(j.Move.second) && !there(j.Move.first);
}

TJournalRecovery TPelto_Engine::Recover(const TJournal& j,
                                        const std::function<bool(std::int32_t)>& listed,
                                        const TMyContaner* index) const {
  TJournalRecovery r;
  r.Counted = Reached(j);
  if (!r.Counted) {
    // The write did not happen; what it made before its point goes, each
    // container only when it is what the journal names and no listed
    // version.
    for (const TJournal::TCreated& c : j.Creates) {
      const std::string path = platform::HostPath(RepositoryDir(), c.File);
      if (!platform::FileExists(path) || listed(ContainerVersion(c.File))) continue;
      if (ProofOf(path).Digest == c.Holds)
        r.RemoveCreated = true;
      else
        r.Unproven.push_back(Format(".Pelto/Objects/%s, which it says it made, holds other bytes",
                                    c.File.substr(kObjects.size()).c_str()));
    }
    return r;
  }
  if (j.TouchesRenames()) {
    const TJournal::TProof now = ProofOf(RenameFile);
    if (j.RenamesWas.Known && now == j.RenamesWas)
      r.Renames = true;
    else if (!(j.RenamesBecome.Known && now == j.RenamesBecome))
      r.Unproven.push_back("the pending renames it names (Rename.txt holds something else)");
  }
  if (j.TouchesIndex()) {
    const TJournal::TProof now = ProofOf(IndexFile());
    // Changed since: by the tidying itself when what it does is done (the
    // index gone, the moves made; a shelf's records merged, which merging
    // again would not change).
    bool done = !j.DeleteIndex || !now.Digest;
    for (const auto& [from, to] : j.IndexMoves)
      if (const TMyFile* f = index ? index->Files.Find(from) : nullptr;
          !index || (f && !f->Renamed))
        done = false;
    if (j.IndexWas.Known && now == j.IndexWas)
      r.Index = true;
    else if (!done)
      r.Unproven.push_back("the staged changes it names (Index.dat holds something else)");
  }
  if (j.ShelfDrop) {
    const TJournal::TProof now =
        ProofOf(platform::HostPath(RepositoryDir(), ShelfFile(j.ShelfDrop)));
    if (j.ShelfDropWas.Known && now == j.ShelfDropWas)
      r.DropShelf = true;
    else if (now.Digest)
      r.Unproven.push_back(Format("shelf %d, which holds something else", j.ShelfDrop));
  }
  return r;
}

void TPelto_Engine::ApplyJournal(const TJournal& j, bool renames, bool index) {
  if (renames) TidyRenames(Renames, j);
  if (!index) return;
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

std::string TPelto_Engine::Tidy(const TJournal& journal, std::vector<std::string>* left) {
  tidyLeft_.clear();
  pending_ = journal;
  recovery_ = TJournalRecovery{};
  recovery_.Counted = true;
  recovery_.Renames = journal.TouchesRenames();
  recovery_.Index = journal.TouchesIndex();
  recovery_.DropShelf = journal.ShelfDrop > 0;
  try {
    FinishJournal();
    if (left) *left = std::move(tidyLeft_);
  } catch (const EPeltoError& e) {
    return Format(
        "The change is made, but tidying up after it did not finish (%s); it is "
        "finished at the next write",
        e.what());
  }
  return {};
}

void TPelto_Engine::Undo(const TJournal& journal) {
  pending_ = journal;
  recovery_ = TJournalRecovery{};
  recovery_.RemoveCreated = !journal.Creates.empty();
  FinishJournal();
}

void TPelto_Engine::ReadJournal() {
  if (!platform::PathExists(JournalFile)) return;
  if (!platform::FileExists(JournalFile)) {
    Problems.push_back(TRepositoryProblem{
        TProblemKind::DamagedJournal,
        "Journal.txt is a folder, where a write that spans several files keeps its journal",
        "every commit and rename fails until the folder .Pelto/Journal.txt is removed (look at "
        "what it holds first)",
        false});
    return;
  }
  std::string why;
  std::optional<TJournal> j;
  try {
    j = TJournal::FromText(platform::ReadFile(JournalFile, platform::kMaxTextFileSize), &why);
  } catch (const EPeltoError& e) {
    why = e.what();
  }
  recovery_ = TJournalRecovery{};
  if (j) {
    recovery_ = Recover(
        *j, [&](std::int32_t v) { return Store->FindContainer(v) != nullptr; }, Index.get());
    pending_ = *j;
    if (recovery_.Counted) ApplyJournal(*j, recovery_.Renames, recovery_.Index);
  } else {
    pending_ = TJournal{};
    recovery_.Unproven.push_back(Format("it cannot be read as a journal: %s", why.c_str()));
  }
  if (recovery_.Unproven.empty()) return;
  std::string what;
  for (const std::string& u : recovery_.Unproven) what += (what.empty() ? "" : "; ") + u;
  Problems.push_back(TRepositoryProblem{
      TProblemKind::DamagedJournal,
      Format("Journal.txt, left by a write that was cut short, proves less than it says (%s); "
             "what it cannot prove is left undone, and it is set aside",
             what.c_str()),
      "check that the change made last before it is as it should be; nothing needs doing when "
      "it is",
      false});
}

void TPelto_Engine::FinishJournalIfAlone() {
  if ((!pending_ && indexDamage_.empty()) || !repair_) return;
  try {
    WriteLock lock(*this, std::chrono::milliseconds(0));  // finishes the journal
    SetAsideDamagedIndex();
  } catch (const EPeltoError&) {
    // Busy, read-only or full: memory holds the outcome; the next writer
    // finishes it.
  }
}

void TPelto_Engine::FinishJournal() {
  if (!pending_) return;
  // Memory already holds the outcome; disk follows it.
  if (recovery_.Counted) {
    if (recovery_.Renames) SaveRenames();
    if (recovery_.Index) {
      if (Index->Files.Empty())
        DeleteIndex();
      else
        SaveIndex();
    }
    // The working files follow the shelf: each only while it is as the
    // other side, so that doing it again changes nothing.
    tidyLeft_.clear();
    if (pending_->ShelfReset) tidyLeft_ = MoveShelfFiles(*this, pending_->ShelfReset, false, false);
    if (pending_->ShelfApply)
      tidyLeft_ = MoveShelfFiles(*this, pending_->ShelfApply, true, pending_->ShelfForce);
    // A file left out of the applying still has its only copy in the
    // shelf: the shelf stays.
    if (recovery_.DropShelf && tidyLeft_.empty()) {
      const std::string shelf = ShelvesDir(*this) + std::to_string(pending_->ShelfDrop);
      if (platform::PathExists(shelf)) platform::RemoveFolderWhole(shelf);
    }
  } else if (recovery_.RemoveCreated) {
    for (const TJournal::TCreated& c : pending_->Creates) {
      const std::string path = platform::HostPath(RepositoryDir(), c.File);
      // Only what it made: not a version listed meanwhile, nor other bytes.
      if (platform::FileExists(path) && !Store->FindContainer(ContainerVersion(c.File)) &&
          ProofOf(path).Digest == c.Holds)
        platform::RemoveFile(path);
    }
  }
  if (recovery_.Unproven.empty()) {
    platform::RemoveFile(JournalFile);
  } else {
    // Kept for whoever wants to know what the cut-short write was.
    const std::string kept = AsideName(JournalFile);
    platform::MovePath(JournalFile, kept);
    for (TRepositoryProblem& p : Problems)
      if (p.Kind == TProblemKind::DamagedJournal)
        p.What += Format(" as .Pelto/%s", std::string(platform::BaseName(kept)).c_str());
  }
  pending_.reset();
  recovery_ = TJournalRecovery{};
}

}  // namespace pelto
