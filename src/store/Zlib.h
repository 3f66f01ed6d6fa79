#pragma once
// One-call zlib streams (RFC 1950): the whole content in, the whole
// content out.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

// The largest content the program stores or inflates: 256 MiB. Contents are
// held whole in memory, and a stored block does not say how large it
// inflates: a few kilobytes of zlib data can stand for gigabytes. A block
// that inflates to more is refused after counting its output, without
// holding it.
constexpr std::size_t kMaxContentSize = std::size_t{256} << 20;

std::string ZlibCompress(std::string_view data);  // level 9

// Inflates one zlib stream. Raises EDamaged, naming `origin`, when the
// block is not a complete valid stream or inflates past `limit` bytes. The
// result is allocated once at its final size when it outgrows the usual
// ratio, so memory never holds more than the content and a first guess.
std::string ZlibInflate(std::string_view block, std::string_view origin,
                        std::size_t limit = kMaxContentSize);

}  // namespace pelto
