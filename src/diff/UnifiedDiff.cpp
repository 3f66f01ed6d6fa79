#include "diff/UnifiedDiff.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "diff/GitBinaryPatch.h"
#include "diff/LineChoice.h"
#include "diff/uMyDiff.h"
#include "platform/Errors.h"
#include "store/Content.h"
#include "store/Digest.h"
#include "store/uMyFileTypes.h"

namespace pelto {

namespace {

// "-a,b" or "+a,b": 1-based first line and count; an empty range names the
// line before it, and a count of one is left out.
std::string Range(char sign, std::int32_t start, std::int32_t count) {
  if (count == 1) return Format("%c%d", sign, start + 1);
  return Format("%c%d,%d", sign, count == 0 ? start : start + 1, count);
}

struct Writer {
  const TPatchSink& sink;
  TPatchCounts counts;

  void Line(TPatchLineKind kind, char marker, std::string_view line) {
    std::string text(1, marker);
    text += line;
    const bool ended = !line.empty() && line.back() == '\n';
    if (!ended) text += '\n';
    sink(kind, text);
    if (!ended) sink(TPatchLineKind::NoNewline, "\\ No newline at end of file\n");
  }
};

void WriteHunkTo(Writer& w, const TPatchHunk& h, std::span<const std::string_view> oldLines,
                 std::span<const std::string_view> newLines, std::span<const TDiffBlock> blocks) {
  w.sink(TPatchLineKind::Hunk, "@@ " + Range('-', h.Start1, h.End1 - h.Start1) + " " +
                                   Range('+', h.Start2, h.End2 - h.Start2) + " @@\n");
  std::int32_t pos = h.Start1;
  for (std::size_t k = h.FirstBlock; k < h.EndBlock; ++k) {
    const TDiffBlock& b = blocks[k];
    for (; pos < b.Start1; ++pos)
      w.Line(TPatchLineKind::Context, ' ', oldLines[static_cast<std::size_t>(pos)]);
    for (std::int32_t r = b.Start1; r < b.End1; ++r) {
      w.Line(TPatchLineKind::Removed, '-', oldLines[static_cast<std::size_t>(r)]);
      ++w.counts.Removed;
    }
    for (std::int32_t a = b.Start2; a < b.End2; ++a) {
      w.Line(TPatchLineKind::Added, '+', newLines[static_cast<std::size_t>(a)]);
      ++w.counts.Added;
    }
    pos = b.End1;
  }
  for (; pos < h.End1; ++pos)
    w.Line(TPatchLineKind::Context, ' ', oldLines[static_cast<std::size_t>(pos)]);
}

// What "---" and "+++" name: the side's prefixed name, or /dev/null. GNU
// patch reads a name holding a blank up to a TAB, so one follows it.
std::string SideName(const char* prefix, const std::string& name, bool exists) {
  if (!exists) return "/dev/null";
  std::string quoted = QuotePatchName(prefix + name);
  if (name.find(' ') != std::string::npos) quoted += '\t';
  return quoted;
}

// git's name of a side's content: 40 digits, or the first 7 as git shows
// them without its full index; zeros for a side that does not exist.
std::string BlobId(const std::optional<std::string_view>& side, bool full) {
  const std::string id = side ? GitBlobId(*side) : std::string(40, '0');
  return full ? id : id.substr(0, 7);
}

// A binary change: the index line, then the change as git's binary patch
// (the new content, then the old one so that the patch applies in reverse
// too), or as the line saying the files differ.
void WriteBinary(const TPatchFile& file, bool asPatch, const TPatchSink& sink) {
  std::string index = "index " + BlobId(file.Old, asPatch) + ".." + BlobId(file.New, asPatch);
  if (file.Old && file.New) index += " 100644";
  sink(TPatchLineKind::Header, index + "\n");
  if (asPatch) {
    std::string body = "GIT binary patch\n";
    body += GitBinaryLiteral(file.New.value_or(std::string_view()));
    body += GitBinaryLiteral(file.Old.value_or(std::string_view()));
    for (std::string_view line : PatchLines(body)) sink(TPatchLineKind::Binary, line);
    return;
  }
  sink(TPatchLineKind::Header,
       "Binary files " + (file.Old ? QuotePatchName("a/" + file.OldName) : "/dev/null") + " and " +
           (file.New ? QuotePatchName("b/" + file.NewName) : "/dev/null") + " differ\n");
}

}  // namespace

std::vector<std::string_view> PatchLines(std::string_view text) {
  return LinePieces(text, TLineCut::Patch);
}

std::vector<TDiffBlock> PatchBlocks(std::span<const std::string_view> oldLines,
                                    std::span<const std::string_view> newLines) {
  TCustomTextComparer comparer;
  comparer.MatchLimit = 0;
  comparer.Compare(oldLines, newLines);
  std::vector<TDiffBlock> blocks = comparer.Blocks();
  std::sort(blocks.begin(), blocks.end(),
            [](const TDiffBlock& a, const TDiffBlock& b) { return a.Start1 < b.Start1; });
  return blocks;
}

std::vector<TPatchHunk> GroupHunks(std::span<const TDiffBlock> blocks, std::int32_t oldCount,
                                   int context) {
  context = std::max(0, context);
  std::vector<TPatchHunk> hunks;
  std::size_t i = 0;
  while (i < blocks.size()) {
    // Blocks whose contexts touch or overlap share a hunk.
    std::size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1].Start1 - blocks[j].End1 <= 2 * context) ++j;
    TPatchHunk h;
    h.FirstBlock = i;
    h.EndBlock = j + 1;
    h.Start1 = std::max(0, blocks[i].Start1 - context);
    h.End1 = std::min(oldCount, blocks[j].End1 + context);
    h.Start2 = blocks[i].Start2 - (blocks[i].Start1 - h.Start1);
    h.End2 = blocks[j].End2 + (h.End1 - blocks[j].End1);
    hunks.push_back(h);
    i = j + 1;
  }
  return hunks;
}

std::vector<TPatchHunk> SplitHunk(const TPatchHunk& hunk, std::span<const TDiffBlock> blocks) {
  std::vector<TPatchHunk> parts;
  for (std::size_t k = hunk.FirstBlock; k < hunk.EndBlock; ++k) {
    const TDiffBlock& b = blocks[k];
    TPatchHunk h;
    h.FirstBlock = k;
    h.EndBlock = k + 1;
    h.Start1 = k == hunk.FirstBlock ? hunk.Start1 : blocks[k - 1].End1;
    h.End1 = k + 1 == hunk.EndBlock ? hunk.End1 : blocks[k + 1].Start1;
    h.Start2 = b.Start2 - (b.Start1 - h.Start1);
    h.End2 = b.End2 + (h.End1 - b.End1);
    parts.push_back(h);
  }
  return parts;
}

TPatchCounts WriteHunk(const TPatchHunk& hunk, std::span<const std::string_view> oldLines,
                       std::span<const std::string_view> newLines,
                       std::span<const TDiffBlock> blocks, const TPatchSink& sink) {
  Writer w{sink, {}};
  WriteHunkTo(w, hunk, oldLines, newLines, blocks);
  return w.counts;
}

bool IsPatchText(const TPatchFile& file) {
  return FileTypes().IsText(
      file.New ? file.NewName : file.OldName,
      {file.Old.value_or(std::string_view()), file.New.value_or(std::string_view())});
}

std::string QuotePatchName(std::string_view prefixedName) {
  const bool plain = std::none_of(prefixedName.begin(), prefixedName.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '"' || c == '\\';
  });
  if (plain) return std::string(prefixedName);
  std::string out = "\"";
  for (char c : prefixedName) {
    switch (c) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
          out += Format("\\%03o", u);
        else
          out += c;
      }
    }
  }
  return out + "\"";
}

namespace {

// What the header of a change says, however its sides are held.
struct THeaderFacts {
  bool HasOld = false, HasNew = false;
  bool Same = false;      // the same bytes (a side that does not exist holds none)
  bool Binary = false;    // the text rule's answer
  bool OldEmpty = false;  // the old side holds nothing
};

// The header of the change of `file` (its names) as `f` describes it; a
// binary change whose sides differ is written on by `binary`.
TPatchHeader WriteHeader(const TPatchFile& file, const THeaderFacts& f, const TPatchSink& sink,
                         const std::function<void()>& binary) {
  const bool renamed = f.HasOld && f.HasNew && file.OldName != file.NewName;
  if (f.HasOld && f.HasNew && f.Same && !renamed) return TPatchHeader::Nothing;

  const std::string& oldName = f.HasOld ? file.OldName : file.NewName;
  const std::string& newName = f.HasNew ? file.NewName : file.OldName;
  sink(TPatchLineKind::Header, "diff --git " + QuotePatchName("a/" + oldName) + " " +
                                   QuotePatchName("b/" + newName) + "\n");
  if (!f.HasOld) sink(TPatchLineKind::Header, "new file mode 100644\n");
  if (!f.HasNew) sink(TPatchLineKind::Header, "deleted file mode 100644\n");
  if (renamed) {
    sink(TPatchLineKind::Header, "rename from " + QuotePatchName(oldName) + "\n");
    sink(TPatchLineKind::Header, "rename to " + QuotePatchName(newName) + "\n");
  }
  if (f.Binary && !f.Same) {
    binary();
    return TPatchHeader::Binary;
  }
  // GNU patch takes the deletion of an empty file for a patch applied the
  // wrong way round unless git's name of the empty content says the old
  // file is empty.
  if (!f.HasNew && f.OldEmpty) sink(TPatchLineKind::Header, "index e69de29..0000000\n");
  if (f.Same) return TPatchHeader::NoLines;  // empty new or deleted file, or a pure rename

  sink(TPatchLineKind::Header, "--- " + SideName("a/", oldName, f.HasOld) + "\n");
  sink(TPatchLineKind::Header, "+++ " + SideName("b/", newName, f.HasNew) + "\n");
  return TPatchHeader::Lines;
}

// git's name of a content read a piece at a time.
std::string StreamedBlobId(const TContent& content) {
  TGitBlobId id(content.Size());
  content.ReadPieces([&](std::string_view piece) { id.Update(piece); });
  return id.Final();
}

}  // namespace

TPatchHeader WritePatchHeader(const TPatchFile& file, const TPatchSink& sink, bool binaryPatch) {
  const std::string_view oldText = file.Old.value_or(std::string_view());
  const std::string_view newText = file.New.value_or(std::string_view());
  THeaderFacts f;
  f.HasOld = file.Old.has_value();
  f.HasNew = file.New.has_value();
  f.Same = oldText == newText;
  f.OldEmpty = oldText.empty();
  if (!(f.HasOld && f.HasNew && f.Same && file.OldName == file.NewName))
    f.Binary = !IsPatchText(file);
  return WriteHeader(file, f, sink, [&] { WriteBinary(file, binaryPatch, sink); });
}

bool IsPatchText(std::string_view name, const TContent* oldSide, const TContent* newSide) {
  return FileTypes().IsText(name, {oldSide, newSide});
}

TPatchCounts WriteBinaryDiff(const TPatchFile& file, const TContent* oldSide,
                             const TContent* newSide, const TPatchSink& sink) {
  TPatchCounts counts;
  THeaderFacts f;
  f.HasOld = oldSide != nullptr;
  f.HasNew = newSide != nullptr;
  f.Same = oldSide && newSide ? oldSide->SameBytes(*newSide)
                              : (!oldSide || oldSide->Empty()) && (!newSide || newSide->Empty());
  f.OldEmpty = !oldSide || oldSide->Empty();
  f.Binary = true;
  const TPatchHeader header = WriteHeader(file, f, sink, [&] {
    const std::string zeros(7, '0');
    std::string index = "index " + (oldSide ? StreamedBlobId(*oldSide).substr(0, 7) : zeros) +
                        ".." + (newSide ? StreamedBlobId(*newSide).substr(0, 7) : zeros);
    if (oldSide && newSide) index += " 100644";
    sink(TPatchLineKind::Header, index + "\n");
    sink(TPatchLineKind::Header,
         "Binary files " + (oldSide ? QuotePatchName("a/" + file.OldName) : "/dev/null") + " and " +
             (newSide ? QuotePatchName("b/" + file.NewName) : "/dev/null") + " differ\n");
  });
  counts.Binary = header != TPatchHeader::Nothing;
  return counts;
}

TPatchCounts WriteUnifiedDiff(const TPatchFile& file, int context, const TPatchSink& sink) {
  return WriteUnifiedDiff(file, TPatchOptions{context, false}, sink);
}

TPatchCounts WriteUnifiedDiff(const TPatchFile& file, const TPatchOptions& options,
                              const TPatchSink& sink) {
  Writer w{sink, {}};
  const TPatchHeader header = WritePatchHeader(file, sink, options.Binary);
  if (header == TPatchHeader::Nothing) return w.counts;
  // A binary content renamed unchanged counts as binary all the same.
  w.counts.Binary = !IsPatchText(file);
  if (header != TPatchHeader::Lines) return w.counts;
  const auto oldLines = PatchLines(file.Old.value_or(std::string_view()));
  const auto newLines = PatchLines(file.New.value_or(std::string_view()));
  const std::vector<TDiffBlock> blocks = PatchBlocks(oldLines, newLines);
  for (const TPatchHunk& h :
       GroupHunks(blocks, static_cast<std::int32_t>(oldLines.size()), options.Context))
    WriteHunkTo(w, h, oldLines, newLines, blocks);
  return w.counts;
}

TPatchCounts CountChanges(const TPatchFile& file) {
  const TPatchSink none = [](TPatchLineKind, std::string_view) {};
  return WriteUnifiedDiff(file, 0, none);
}

}  // namespace pelto
