#pragma once
// Lines of text: CR LF, a lone CR and a lone LF all end a line; the
// program's text files are written with CR LF after every line.

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// The lines of `text`; a terminator at the very end does not start another
// line. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// `text` without the blanks and control characters (every byte up to
// ' ') at its start and end.
std::string_view TrimBlanks(std::string_view text);

// Reads a text file as lines. Raises EFileError when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);

// Writes every line followed by CR LF, replacing the file as a whole.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace pelto
