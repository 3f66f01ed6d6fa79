// Rename.txt from any bytes: every pair taken names files inside the
// working copy (an unsafe name refuses the file), and the pairs written
// back read to the same pairs, or are refused when the line format cannot
// hold them.

#include "FuzzSupport.h"
#include "engine/uMyRename.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "store/Names.h"

namespace pelto::fuzz {

void FuzzRename(std::string_view data) {
  TMyRenameData renames;
  try {
    renames.LoadFromText(data);
  } catch (const EUnsafeName&) {
    return;
  }
  for (const TMyRenameItem& r : renames) {
    FUZZ_CHECK(platform::IsSafeRelativeName(r.OldName), Printable(r.OldName));
    FUZZ_CHECK(platform::IsSafeRelativeName(r.NewName), Printable(r.NewName));
    FUZZ_CHECK(r.Owner == &renames, "owner");
    const TMyRenameItem* byOld = renames.FindByOld(UpperCase(r.OldName));
    const TMyRenameItem* byNew = renames.FindByNew(LowerCase(r.NewName));
    FUZZ_CHECK(byOld && SameText(byOld->OldName, r.OldName), Printable(r.OldName));
    FUZZ_CHECK(byNew && SameText(byNew->NewName, r.NewName), Printable(r.NewName));
  }
  // A pair the line format cannot hold (a damaged line can give one) is
  // refused rather than written as another pair.
  bool holdable = true;
  for (const TMyRenameItem& r : renames)
    holdable = holdable && TMyRenameData::CanHold(r.OldName, r.NewName);
  std::string written;
  try {
    written = renames.SaveToText();
  } catch (const EPeltoError&) {
    FUZZ_CHECK(!holdable, "renames that can be written were refused");
    return;
  }
  FUZZ_CHECK(holdable, "a pair that cannot be written back was written");
  TMyRenameData back;
  try {
    back.LoadFromText(written);
  } catch (const EPeltoError& e) {
    Fail(std::string("written renames do not read back: ") + e.what());
  }
  FUZZ_CHECK(back.Count() == renames.Count(), "renames lost in writing");
  for (int i = 0; i < renames.Count(); ++i)
    FUZZ_CHECK(back[i].OldName == renames[i].OldName && back[i].NewName == renames[i].NewName,
               Printable(renames[i].OldName) + " -> " + Printable(renames[i].NewName));
}

}  // namespace pelto::fuzz
