#pragma once
// How the views decide to show a text: as UTF-8 when all of it is valid
// UTF-8, otherwise byte for byte (as Latin-1), so that nothing a file holds
// is lost or replaced.

#include <string_view>

namespace pelto {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
// no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// Whether `c` continues a UTF-8 sequence (a byte 10xxxxxx).
inline bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace pelto
