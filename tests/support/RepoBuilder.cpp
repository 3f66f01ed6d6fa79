/*
 * Builds a repository on disk by saving one container per version, numbered from 1, into
 * .Pelto/Objects and listing each in History.txt. Each version first copies, as carried, every
 * record of the version before that it does not name, then adds a record for each listed name,
 * holding content or a deletion mark.
 */
#include "support/RepoBuilder.h"

#include "platform/Files.h"
#include "store/uMyFS.h"

namespace pelto::test {

void WriteVersions(const std::string& root, const std::vector<VersionFiles>& versions) {
  const std::string objects = root + "/.Pelto/Objects/";
  platform::CreateDirectories(objects);
  std::string history;
  std::unique_ptr<TMyContaner> prev;
  for (size_t i = 0; i < versions.size(); ++i) {
    const auto v = static_cast<std::int32_t>(i + 1);
    auto c = std::make_unique<TMyContaner>();
    c->Version = v;
    c->PrevVersion = v - 1;
    c->UserName = "Tester";
    c->EMail = "tester@example.org";
    c->Comment = "version " + std::to_string(v);
    // The added step grows with v, so each version is dated after the one before.
    c->Date = 133000000000000000ULL + static_cast<FileTime>(v) * 600000000ULL;
    if (prev)
      for (const TMyFile& f : prev->Files)
        if (!versions[i].count(f.FileName())) c->Files.AddCopy(f).ChangeKind = ckCarried;
    for (const auto& [name, content] : versions[i]) {
      const TMyFile* before = prev ? prev->Files.Find(name) : nullptr;
      TMyFile& f = c->Files.Add();
      f.SetFileName(name);
      f.LinkVersion = v;
      f.Unfilled = false;
      if (content) {
        f.SetContent(TContent(*content));
        f.ChangeKind = before ? ckModified : ckAdded;
        // An added name starts at revision 1; a modified one goes one past its record in the
        // previous version.
        f.Revision = before ? before->Revision + 1 : 1;
      } else {
        f.Deleted = true;
      }
    }
    c->SortFiles();
    // Digests are computed only for records made in this version; carried copies keep theirs.
    for (TMyFile& f : c->Files)
      if (f.LinkVersion == v) f.CalcDigest();
    if (prev) {
      prev->NextVersion = v;
      // Saved again now that NextVersion points at this version.
      prev->SaveToFile(objects + std::to_string(v - 1) + ".dat");
    }
    c->SaveToFile(objects + std::to_string(v) + ".dat");
    history += std::to_string(v) + ".dat\r\n";
    prev = std::move(c);
  }
  platform::WriteFileAtomic(root + "/.Pelto/History.txt", history);
}

}  // namespace pelto::test
