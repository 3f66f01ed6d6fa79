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
//   a binary file                 the header lines, git's "index" line and
//                                 "Binary files a/X and b/X differ"; with
//                                 the binary option git's binary patch
//                                 (full index line, "GIT binary patch", the
//                                 new content and the old one as literals),
//                                 which git apply carries byte for byte
//   both sides the same bytes     nothing (a pure rename: its header)
//
// Every entry starts with its "diff --git" line, so that no tool reads one
// entry as part of the one before.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uMyDiff.h"

namespace pelto {

class TContent;

enum class TPatchLineKind : std::uint8_t {
  Header,     // diff --git, mode, rename, index, ---, +++ and binary lines
  Hunk,       // @@ -a,b +c,d @@
  Context,    // ' ' line
  Removed,    // '-' line
  Added,      // '+' line
  NoNewline,  // "\ No newline at end of file"
  Binary,     // a line of a binary patch: "GIT binary patch", a literal's lines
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

struct TPatchOptions {
  int Context = 3;      // unchanged lines around each change
  bool Binary = false;  // binary changes in git's binary patch form
};

// Writes the patch of `file` and returns what it counted.
TPatchCounts WriteUnifiedDiff(const TPatchFile& file, const TPatchOptions& options,
                              const TPatchSink& sink);
// The same with `context` unchanged lines around each change (3 is the
// usual), binary changes as one line.
TPatchCounts WriteUnifiedDiff(const TPatchFile& file, int context, const TPatchSink& sink);

// The pieces of a patch, one at a time (what pelto-cli's add -p asks about):

// A patch's lines: cut after every LF, each keeping its end; a last line
// without one stays as it is.
std::vector<std::string_view> PatchLines(std::string_view text);
// The blocks of lines that differ, compared byte for byte with their ends
// (every line: MatchLimit 0), in order.
std::vector<TDiffBlock> PatchBlocks(std::span<const std::string_view> oldLines,
                                    std::span<const std::string_view> newLines);

// What the header of a file's patch announces.
enum class TPatchHeader : std::uint8_t {
  Nothing,  // the same bytes under the same name: nothing written
  Binary,   // a binary change: "Binary files ... differ", or git's binary
            // patch with `binaryPatch`
  NoLines,  // the header alone (empty new or deleted file, pure rename)
  Lines,    // hunks follow
};
TPatchHeader WritePatchHeader(const TPatchFile& file, const TPatchSink& sink,
                              bool binaryPatch = false);

// Blocks [FirstBlock, EndBlock) of a comparison with their context: lines
// [Start1, End1) of the old text and [Start2, End2) of the new one.
struct TPatchHunk {
  std::size_t FirstBlock = 0;
  std::size_t EndBlock = 0;
  std::int32_t Start1 = 0, End1 = 0, Start2 = 0, End2 = 0;
};
// The hunks of a patch with `context` lines around each block; blocks whose
// contexts touch or overlap share a hunk.
std::vector<TPatchHunk> GroupHunks(std::span<const TDiffBlock> blocks, std::int32_t oldCount,
                                   int context);
// A hunk cut into one hunk per block, as git's add -p splits one: the
// unchanged lines between two blocks are context of both.
std::vector<TPatchHunk> SplitHunk(const TPatchHunk& hunk, std::span<const TDiffBlock> blocks);
// Writes a hunk's "@@" line and its lines.
TPatchCounts WriteHunk(const TPatchHunk& hunk, std::span<const std::string_view> oldLines,
                       std::span<const std::string_view> newLines,
                       std::span<const TDiffBlock> blocks, const TPatchSink& sink);

// The counts alone, without writing.
TPatchCounts CountChanges(const TPatchFile& file);

// Whether the file's change is carried as lines: the program's one text
// rule (store/uMyFileTypes.h) for its name and both contents, as the
// status lists and the views decide.
bool IsPatchText(const TPatchFile& file);
// The same for sides given as contents (none for a side that does not
// exist), of which only the first bytes are read.
bool IsPatchText(std::string_view name, const TContent* oldSide, const TContent* newSide);
// The patch of a binary change without git's binary patch (the header,
// the index line, "Binary files ... differ"), as WriteUnifiedDiff writes
// it, from sides given as contents (none for a side that does not exist)
// read a piece at a time and never held whole: for a change too large to
// hold. `file` gives the names.
TPatchCounts WriteBinaryDiff(const TPatchFile& file, const TContent* oldSide,
                             const TContent* newSide, const TPatchSink& sink);

// A name as a patch header writes it after "a/" or "b/": as it is, or in
// double quotes with C escapes when it holds a control character, a
// double quote or a backslash (what both tools read back).
std::string QuotePatchName(std::string_view prefixedName);

}  // namespace pelto
