#pragma once
// zlib streams (RFC 1950): a whole content in, one stream out, and back.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pelto {

// The largest content the program inflates: what a container could store
// uncompressed (a 32-bit signed length). A block that inflates to more is
// refused instead of exhausting memory.
constexpr std::size_t kMaxContentSize = 0x7FFFFFFF;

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

// Inflates one zlib stream. Raises EPeltoError, naming `origin`, when the
// block is not a complete valid stream or inflates past `limit` bytes.
std::string ZlibInflate(std::string_view block, std::string_view origin,
                        std::size_t limit = kMaxContentSize);
// The same, handing the inflated bytes to `sink` piece by piece instead of
// holding them.
void ZlibInflateStream(std::string_view block, std::string_view origin, const TByteSink& sink,
                       std::size_t limit = kMaxContentSize);

}  // namespace pelto
