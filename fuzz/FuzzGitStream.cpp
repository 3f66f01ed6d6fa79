// A git fast-export stream from any bytes: read to its end or refused as
// damaged, never read past; every path it names goes through quotes and
// back unchanged, as the export writes it.

#include "FuzzSupport.h"
#include "engine/GitStream.h"
#include "platform/Errors.h"

namespace pelto::fuzz {

void FuzzGitStream(std::string_view data) {
  std::size_t at = 0;
  TGitStreamReader reader([&](char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, data.size() - at);
    data.copy(buffer, n, at);
    at += n;
    return n;
  });
  try {
    for (int items = 0;; ++items) {
      const TGitStreamReader::TItem item = reader.Next();
      if (item == TGitStreamReader::giEnd) break;
      FUZZ_CHECK(static_cast<std::size_t>(items) <= data.size(), "more items than bytes");
      if (item == TGitStreamReader::giBlob) {
        FUZZ_CHECK(reader.BlobData().size() <= data.size(), "a blob larger than the stream");
        continue;
      }
      for (const TGitFileChange& c : reader.Commit().Changes) {
        FUZZ_CHECK(GitUnquotedPath(GitQuotedPath(c.Path)) == c.Path, Printable(c.Path));
        FUZZ_CHECK(GitUnquotedPath(GitQuotedPath(c.Source)) == c.Source, Printable(c.Source));
      }
    }
  } catch (const EPeltoError&) {
    // Not a stream: refused.
  }
}

}  // namespace pelto::fuzz
