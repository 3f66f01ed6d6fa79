/*
 * Writes content in git's binary patch form, compressing it with zlib and encoding each line of at
 * most 52 bytes in git's base85.
 */
#include "diff/GitBinaryPatch.h"

#include <algorithm>
#include <cstdint>

#include "store/Zlib.h"

namespace pelto {

namespace {

constexpr char kBase85[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+-;<=>?@^_`{|}~";

// git puts 52 bytes on a line at most.
constexpr std::size_t kLineBytes = 52;

}  // namespace

std::string GitBase85(std::string_view data) {
  std::string out;
  // Each started group of four bytes gives five characters, so 7 bytes give 2 groups and 10
  // characters.
  out.reserve((data.size() + 3) / 4 * 5);
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t byte = i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0;
      // The first byte of a group goes into the highest bits, so the group is read big-endian.
      group |= byte << (24 - 8 * k);
    }
    char digits[5];
    // Digits are filled from the last one backwards, so the most significant digit comes first.
    for (int k = 4; k >= 0; --k) {
      digits[k] = kBase85[group % 85];
      group /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

std::string GitBinaryLiteral(std::string_view content) {
  const std::string stream = ZlibCompress(content);
  std::string out = "literal " + std::to_string(content.size()) + "\n";
  for (std::size_t at = 0; at < stream.size(); at += kLineBytes) {
    // A 60-byte stream gives a line of 52 bytes led by 'z', then a line of 8 bytes led by 'H'.
    const std::size_t n = std::min(kLineBytes, stream.size() - at);
    // 'A'..'Z' for 1 to 26 bytes, 'a'..'z' for 27 to 52.
    out += static_cast<char>(n <= 26 ? 'A' + n - 1 : 'a' + n - 27);
    out += GitBase85(std::string_view(stream).substr(at, n));
    out += '\n';
  }
  return out + "\n";
}

}  // namespace pelto
