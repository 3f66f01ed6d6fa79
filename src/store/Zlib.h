#pragma once
// zlib streams (RFC 1950): a whole content in, one stream out, and back.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pelto {

// The largest content the program stores or inflates: 1 GiB. Hashing,
// compressing and writing a content stream it piece by piece; a comparison
// or cat holds it whole, and a stored block does not say how large it
// inflates: a few kilobytes of zlib data can stand for gigabytes. A block
// that inflates to more is refused after counting its output, without
// holding it.
constexpr std::size_t kMaxContentSize = std::size_t{1} << 30;
// The limit as people read it, for the messages that refuse a file.
constexpr const char* kMaxContentSizeText = "1 GiB";

// Pieces handed over in order, of any size.
using TByteSink = std::function<void(std::string_view)>;
using TByteSource = std::function<void(const TByteSink&)>;

// One zlib stream at level 9 of the bytes `source` hands over. The content
// is compressed in pieces of 1 MB on all cores, each piece primed with the
// 32 KB before it, so that a large content takes both cores and holds a few
// pieces of its plain bytes at a time; a content of one piece gives exactly
// the bytes of a one-call compression. The bytes do not depend on the
// number of cores.
// `expected`: the number of bytes to come, when known, so that the stream's
// room is taken once (a content that does not compress is its own size).
std::string ZlibCompressStream(const TByteSource& source, std::size_t expected = 0);
std::string ZlibCompress(std::string_view data);

// Inflates one zlib stream. Raises EDamaged, naming `origin`, when the
// block is not a complete valid stream or inflates past `limit` bytes. The
// result is allocated once at its final size when it outgrows the usual
// ratio, so memory never holds more than the content and a first guess.
std::string ZlibInflate(std::string_view block, std::string_view origin,
                        std::size_t limit = kMaxContentSize);
// The same, handing the inflated bytes to `sink` piece by piece instead of
// holding them.
void ZlibInflateStream(std::string_view block, std::string_view origin, const TByteSink& sink,
                       std::size_t limit = kMaxContentSize);
// The first `count` inflated bytes of a block (fewer when it inflates to
// fewer), inflating no further. Raises EDamaged as ZlibInflate does for
// what it reads; the rest of the block is not checked.
std::string ZlibInflateHead(std::string_view block, std::string_view origin, std::size_t count);

// Inflates one zlib stream a piece at a time, as the caller asks for the
// pieces: for a reader that compares two contents as they go and stops at
// the first difference. Raises as ZlibInflate does. `consumed` is told the
// stored bytes that are no longer needed, a run of some megabytes at a time
// (a caller reading a block in place lets their pages go).
class TZlibReader {
 public:
  TZlibReader(std::string_view block, std::string_view origin, std::size_t limit = kMaxContentSize,
              TByteSink consumed = {});
  ~TZlibReader();
  TZlibReader(const TZlibReader&) = delete;
  TZlibReader& operator=(const TZlibReader&) = delete;
  // The next inflated piece, valid until the next call; empty at the end
  // of the stream.
  std::string_view Next();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pelto
