// Container files (committed versions, Index.dat, Cache.dat) from any bytes:
// reading refuses damage with the documented error and nothing else, every
// content reads, and what was read is written back and read again unchanged.

#include <memory>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "platform/Errors.h"
#include "store/uMyFS.h"

namespace pelto::fuzz {

namespace {

std::shared_ptr<const TBlob> MakeBlob(std::string_view bytes, const char* origin) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = std::string(bytes);
  blob->Origin = origin;
  return blob;
}

void CheckSameRecords(const TMyContaner& a, const TMyContaner& b) {
  FUZZ_CHECK(a.Version == b.Version && a.PrevVersion == b.PrevVersion &&
                 a.NextVersion == b.NextVersion && a.Date == b.Date,
             "container fields");
  FUZZ_CHECK(a.UserName == b.UserName && a.EMail == b.EMail && a.Comment == b.Comment,
             "container texts");
  FUZZ_CHECK(a.Files.Count() == b.Files.Count(), "record count");
  for (int i = 0; i < a.Files.Count(); ++i) {
    const TMyFile& x = a.Files[i];
    const TMyFile& y = b.Files[i];
    const std::string what = Printable(x.FileName());
    FUZZ_CHECK(x.FileName() == y.FileName(), what);
    FUZZ_CHECK(x.Revision == y.Revision && x.Deleted == y.Deleted && x.Renamed == y.Renamed &&
                   x.ChangeKind == y.ChangeKind && x.LinkVersion == y.LinkVersion,
               what);
    FUZZ_CHECK(x.Digest == y.Digest && x.Attributes == y.Attributes, what);
    FUZZ_CHECK(x.LastWriteTime == y.LastWriteTime && x.CreationTime == y.CreationTime &&
                   x.LastAccessTime == y.LastAccessTime,
               what);
    FUZZ_CHECK(!x.Renamed || x.LinkedFileName == y.LinkedFileName, what);
    // Only a record of the container's own version carries its content.
    if (x.LinkVersion == a.Version) FUZZ_CHECK(x.Content.Bytes() == y.Content.Bytes(), what);
  }
}

}  // namespace

void FuzzContainer(std::string_view data) {
  TMyContaner c;
  try {
    c.LoadFromBlob(MakeBlob(data, "fuzz.dat"));
  } catch (const EPeltoError&) {
    FUZZ_CHECK(c.Files.Empty() && !c.Loaded, "a refused container keeps records");
    return;
  }
  FUZZ_CHECK(c.Loaded, "a read container is loaded");
  CheckRecords(c);

  InflateBudget budget;
  if (!TouchContents(c, budget)) return;

  // Everything read could be kept: writing it must give a file that reads
  // back to the same records.
  const std::string written = c.SaveToBuffer();
  TMyContaner back;
  try {
    back.LoadFromBlob(MakeBlob(written, "written.dat"));
  } catch (const EPeltoError& e) {
    Fail(std::string("a written container does not read back: ") + e.what());
  }
  CheckSameRecords(c, back);
  FUZZ_CHECK(back.SaveToBuffer() == written, "writing is not stable");

  // A copy sorted by name keeps every record.
  auto sorted = c.Clone();
  sorted->SortFiles();
  FUZZ_CHECK(sorted->Files.Count() == c.Files.Count(), "sorting loses records");
  CheckRecords(*sorted);
}

}  // namespace pelto::fuzz
