// The commit journal (.Pelto/Commit.txt): how a commit that spans several
// files counts completely or not at all.
//
// A commit writes its new version, then changes one file that decides
// whether it happened (the commit point: History.txt listing the new
// version, or the rewritten container of a changed last commit), then
// tidies up (the pending renames it consumed leave Rename.txt, Index.dat
// goes). Before the commit point it writes the journal: the point file and
// the SHA-256 of the bytes that file holds once the commit counts, then the
// consumed renames as Rename.txt lines. Whoever finds a journal decides by
// the point file: when it holds those bytes, the commit counted and the
// tidying is finished (renames removed, index deleted); otherwise it did
// not, and the journal goes. The tidying is also finished from memory by
// the engine that committed, before its next write.

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

// The point file names a journal may hold: nothing else is ever read or
// written on its word.
bool IsPointName(std::string_view name) {
  if (name == "History.txt") return true;
  constexpr std::string_view kObjects = "Objects\\";
  if (!name.starts_with(kObjects) || !name.ends_with(".dat")) return false;
  const std::string_view digits = name.substr(kObjects.size(), name.size() - kObjects.size() - 4);
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

TDigest FileSha256(const std::string& path) {
  TSha256 sha;
  platform::ReadFileChunks(path, [&](std::string_view chunk) { sha.Update(chunk); });
  return sha.Final();
}

}  // namespace

std::string TPelto_Engine::PointPath(std::string_view pointName) const {
  return platform::HostPath(RepositoryDir(), pointName);
}

void TPelto_Engine::WriteJournal(std::string_view pointName, const TDigest& done,
                                 const std::vector<const TMyRenameItem*>& consumed) {
  TMyRenameData renames;
  for (const TMyRenameItem* item : consumed) renames.Add(item->OldName, item->NewName);
  std::string text = std::string(pointName) + " " + DigestToHex(done) + "\r\n";
  text += renames.SaveToText();
  platform::WriteFileAtomic(JournalFile, text);
}

TPelto_Engine::TJournal TPelto_Engine::ReadJournal() const {
  TJournal j;
  const std::string text = platform::ReadFile(JournalFile);
  const std::string_view first = std::string_view(text).substr(0, text.find_first_of("\r\n"));
  const auto space = first.rfind(' ');
  const std::string_view name = first.substr(0, space == std::string_view::npos ? 0 : space);
  const std::string_view hex = space == std::string_view::npos ? "" : first.substr(space + 1);
  j.Valid = IsPointName(name) && DigestFromHex(hex, j.Done);
  if (!j.Valid) return j;
  j.Point = std::string(name);
  j.Consumed.LoadFromText(std::string_view(text).substr(first.size()));
  const std::string point = PointPath(j.Point);
  j.Counted = platform::FileExists(point) && FileSha256(point) == j.Done;
  return j;
}

void TPelto_Engine::ApplyCountedJournal(const TJournal& j) {
  for (const TMyRenameItem& c : j.Consumed)
    for (TMyRenameItem& item : Renames)
      if (SameText(item.OldName, c.OldName) && SameText(item.NewName, c.NewName)) {
        Renames.Remove(&item);
        break;
      }
  Index = std::make_unique<TMyContaner>();
}

void TPelto_Engine::RecoverJournal() {
  if (!platform::FileExists(JournalFile)) return;
  TJournal j;
  try {
    j = ReadJournal();
  } catch (const EPeltoError&) {
    return;  // unreadable now: the next writer decides
  }
  if (j.Counted) ApplyCountedJournal(j);
  // Disk follows before this engine's first write, and now when nobody else
  // writes (a writer that holds the lock is in the middle of its own
  // commit).
  journalPending_ = true;
  journalCounted_ = j.Counted;
  if (!repair_) return;
  try {
    WriteLock lock(*this);  // finishes the journal
  } catch (const EPeltoError&) {
    // Busy, read-only or full: memory holds the outcome; the next writer
    // finishes it.
  }
}

void TPelto_Engine::FinishJournal() {
  if (!journalPending_) return;
  // Memory already holds the outcome; disk follows it.
  if (journalCounted_) {
    SaveRenames();
    if (Index->Files.Empty())
      DeleteIndex();
    else
      SaveIndex();
  }
  platform::RemoveFile(JournalFile);
  journalPending_ = false;
}

}  // namespace pelto
