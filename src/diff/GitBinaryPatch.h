#pragma once
// git's binary patch form, which git apply reads: a content as "literal
// <size>", then the zlib stream of its bytes in lines of base85 (each line
// led by a letter giving how many bytes it stands for), then an empty line.

#include <string>
#include <string_view>

namespace pelto {

// git's base85 of `data` (what follows the length letter of a line): five
// characters for every four bytes, a last short group padded with zero
// bytes.
std::string GitBase85(std::string_view data);

// One hunk of a binary patch that makes `content`: "literal N\n", the lines
// of its zlib stream, and the empty line that ends the hunk.
std::string GitBinaryLiteral(std::string_view content);

}  // namespace pelto
