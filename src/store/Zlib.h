#pragma once
// One-call zlib streams (RFC 1950): the whole content in, the whole
// content out.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

// The largest content the program inflates: what a container could store
// uncompressed (a 32-bit signed length). A block that inflates to more is
// refused instead of exhausting memory.
constexpr std::size_t kMaxContentSize = 0x7FFFFFFF;

std::string ZlibCompress(std::string_view data);  // level 9

// Inflates one zlib stream. Raises EPeltoError, naming `origin`, when the
// block is not a complete valid stream or inflates past `limit` bytes.
std::string ZlibInflate(std::string_view block, std::string_view origin,
                        std::size_t limit = kMaxContentSize);

}  // namespace pelto
