#pragma once
// A change of one file as a patch: the unified format that GNU patch (-p1)
// and git apply read, with git's extended header lines for new, deleted and
// renamed files.
//
// A patch carries bytes: its lines are cut at LF only and compared with
// their terminators, so a line whose text stayed but whose line end changed
// (CR LF to LF) is a changed line here, while the comparison views, which
// cut at CR LF, CR or LF and compare text, call it equal. The blocks come
// from the program's own line comparer, so a patch marks the lines the
// views mark, plus those whose line ends changed.
//
//   case                          what is written
//   ----------------------------  -----------------------------------------
//   changed text                  diff --git, ---, +++, @@ hunks
//   new file (no old side)        "new file mode", --- /dev/null, all '+'
//   deleted file (no new side)    "deleted file mode", +++ /dev/null, all '-'
//   empty new or deleted file     the header lines alone, no hunk (and for
//                                 a deletion git's "index" line of the
//                                 empty content, which GNU patch needs)
//   renamed                       "rename from", "rename to", hunks if the
//                                 content changed too
//   last line without LF          "\ No newline at end of file" after it
//   either side holds a NUL byte  one line "Binary files a/X and b/X differ"
//                                 (no diff --git header: both tools skip it)
//   both sides the same bytes     nothing (a pure rename: its header)

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelto {

class TContent;

enum class TPatchLineKind : std::uint8_t {
  Header,     // diff --git, mode, rename, ---, +++ and "Binary files" lines
  Hunk,       // @@ -a,b +c,d @@
  Context,    // ' ' line
  Removed,    // '-' line
  Added,      // '+' line
  NoNewline,  // "\ No newline at end of file"
};

// One file of a patch. Names are relative to the working-copy root with '/'
// between folders; an absent side is a file that does not exist there.
struct TPatchFile {
  std::string OldName;
  std::string NewName;
  std::optional<std::string_view> Old;
  std::optional<std::string_view> New;
};

struct TPatchCounts {
  bool Binary = false;
  std::int64_t Added = 0;    // lines
  std::int64_t Removed = 0;  // lines
};

// Receives the patch a line at a time; `text` ends with its LF.
using TPatchSink = std::function<void(TPatchLineKind kind, std::string_view text)>;

// Writes the patch of `file` with `context` unchanged lines around each
// change (3 is the usual), and returns what it counted.
TPatchCounts WriteUnifiedDiff(const TPatchFile& file, int context, const TPatchSink& sink);

// The counts alone, without writing.
TPatchCounts CountChanges(const TPatchFile& file);

// Whether a content is carried as lines: no NUL byte in it.
bool IsPatchText(std::string_view content);
// The same, read a piece at a time up to the first NUL byte, so that a large
// binary content is told as such without being held.
bool IsPatchText(const TContent& content);

// A name as a patch header writes it after "a/" or "b/": as it is, or in
// double quotes with C escapes when it holds a control character, a
// double quote or a backslash (what both tools read back).
std::string QuotePatchName(std::string_view prefixedName);

}  // namespace pelto
