/*
 * Implements the checks that the container and engine targets share. TouchContents walks the
 * records in list order and reads each content. It charges the bytes it gets to a budget that the
 * caller keeps for the whole input. It checks that the emptiness, size and digest answers agree
 * with those bytes. CheckRecords checks each record's links to its list and container, and its
 * lookup by name.
 */
#include "StoreChecks.h"

#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "store/Digest.h"
#include "store/Names.h"
#include "store/uMyFS.h"

namespace pelto::fuzz {

bool TouchContents(const TMyContaner& c, InflateBudget& budget) {
  bool all = true;
  for (const TMyFile& f : c.Files) {
    if (budget.Spent()) return false;
    const TContent content = f.Content.Unshared();
    const bool wasEmpty = content.Empty();
    std::string_view bytes;
    try {
      bytes = content.Bytes();
    } catch (const EPeltoError&) {
      all = false;
      continue;
    }
    // The charge comes after inflating, so the last content read may pass the budget; only the
    // next record stops on it.
    budget.Charge(bytes.size());
    FUZZ_CHECK(wasEmpty == bytes.empty(), f.FileName());
    FUZZ_CHECK(content.AtLeast(256) == (bytes.size() >= 256), f.FileName());
    FUZZ_CHECK(content.Size() == bytes.size(), f.FileName());
    const TDigest digest = CalcSha256(bytes);
    FUZZ_CHECK(IsZeroDigest(digest) == bytes.empty(), f.FileName());
  }
  return all;
}

void CheckRecords(const TMyContaner& c) {
  for (int i = 0; i < c.Files.Count(); ++i) {
    const TMyFile& f = c.Files[i];
    FUZZ_CHECK(f.Owner == &c.Files, f.FileName());
    FUZZ_CHECK(f.Container() == &c, f.FileName());
    FUZZ_CHECK(f.UpperName() == UpperCase(f.FileName()), f.FileName());
    int at = -1;
    const TMyFile* found = c.Files.Find(f.FileName(), &at);
    // With names that differ only in case, Find may return an earlier record, hence at <= i rather
    // than at == i.
    FUZZ_CHECK(found != nullptr && at >= 0 && at <= i, f.FileName());
    FUZZ_CHECK(found == c.Files.Items(at) && found->UpperName() == f.UpperName(), f.FileName());
  }
}

}  // namespace pelto::fuzz
