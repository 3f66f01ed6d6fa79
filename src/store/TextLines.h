#pragma once
// Lines of text: CR LF, a lone CR and a lone LF all end a line; the
// program's text files are written with CR LF after every line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TContent;
class TProgress;

// The lines of `text`; a terminator at the very end does not start another
// line. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether two texts hold the same lines, as SplitLines splits them (so
// that texts differing in their line ends alone hold the same lines). Both
// are read a piece at a time, side by side, and the reading stops at the
// first difference: neither text is held whole. `progress` is told the
// bytes of `b` read and may cancel between pieces; `readOfB` receives how
// many were read.
bool SameLines(const TContent& a, const TContent& b, TProgress* progress = nullptr,
               std::uint64_t* readOfB = nullptr);

// `text` without the blanks and control characters (every byte up to
// ' ') at its start and end.
std::string_view TrimBlanks(std::string_view text);

// Reads a text file as lines. Raises EFileError when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);

// Writes every line followed by CR LF, replacing the file as a whole.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace pelto
