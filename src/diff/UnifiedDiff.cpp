#include "diff/UnifiedDiff.h"

#include <algorithm>
#include <vector>

#include "diff/uMyDiff.h"
#include "platform/Errors.h"
#include "store/Content.h"

namespace pelto {

namespace {

// The lines of a patch: cut after every LF, each keeping its terminator; a
// last line without one stays as it is.
std::vector<std::string_view> PatchLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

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

// The blocks of lines that differ, byte for byte with their line ends.
std::vector<TDiffBlock> ChangedBlocks(const std::vector<std::string_view>& oldLines,
                                      const std::vector<std::string_view>& newLines) {
  TCustomTextComparer comparer;
  comparer.MatchLimit = 0;
  comparer.Compare(oldLines, newLines);
  std::vector<TDiffBlock> blocks = comparer.Blocks();
  std::sort(blocks.begin(), blocks.end(),
            [](const TDiffBlock& a, const TDiffBlock& b) { return a.Start1 < b.Start1; });
  return blocks;
}

void WriteHunks(Writer& w, const std::vector<std::string_view>& oldLines,
                const std::vector<std::string_view>& newLines,
                const std::vector<TDiffBlock>& blocks, std::int32_t context) {
  const auto n1 = static_cast<std::int32_t>(oldLines.size());
  std::size_t i = 0;
  while (i < blocks.size()) {
    // Blocks whose contexts touch or overlap share a hunk.
    std::size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1].Start1 - blocks[j].End1 <= 2 * context) ++j;
    const std::int32_t start1 = std::max(0, blocks[i].Start1 - context);
    const std::int32_t end1 = std::min(n1, blocks[j].End1 + context);
    const std::int32_t start2 = blocks[i].Start2 - (blocks[i].Start1 - start1);
    const std::int32_t end2 = blocks[j].End2 + (end1 - blocks[j].End1);
    w.sink(TPatchLineKind::Hunk, "@@ " + Range('-', start1, end1 - start1) + " " +
                                     Range('+', start2, end2 - start2) + " @@\n");
    std::int32_t pos = start1;
    for (std::size_t k = i; k <= j; ++k) {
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
    for (; pos < end1; ++pos)
      w.Line(TPatchLineKind::Context, ' ', oldLines[static_cast<std::size_t>(pos)]);
    i = j + 1;
  }
}

// What "---" and "+++" name: the side's prefixed name, or /dev/null. GNU
// patch reads a name holding a blank up to a TAB, so one follows it.
std::string SideName(const char* prefix, const std::string& name, bool exists) {
  if (!exists) return "/dev/null";
  std::string quoted = QuotePatchName(prefix + name);
  if (name.find(' ') != std::string::npos) quoted += '\t';
  return quoted;
}

}  // namespace

bool IsPatchText(std::string_view content) {
  return content.find('\0') == std::string_view::npos;
}

bool IsPatchText(const TContent& content) {
  TContentReader reader(content);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next())
    if (!IsPatchText(piece)) return false;
  return true;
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

TPatchCounts WriteUnifiedDiff(const TPatchFile& file, int context, const TPatchSink& sink) {
  Writer w{sink, {}};
  const std::string_view oldText = file.Old.value_or(std::string_view());
  const std::string_view newText = file.New.value_or(std::string_view());
  const bool renamed = file.Old && file.New && file.OldName != file.NewName;
  if (file.Old && file.New && oldText == newText && !renamed) return w.counts;

  if (!IsPatchText(oldText) || !IsPatchText(newText)) {
    w.counts.Binary = true;
    if (oldText != newText) {
      sink(TPatchLineKind::Header,
           "Binary files " + (file.Old ? QuotePatchName("a/" + file.OldName) : "/dev/null") +
               " and " + (file.New ? QuotePatchName("b/" + file.NewName) : "/dev/null") +
               " differ\n");
      return w.counts;
    }
  }

  const std::string& oldName = file.Old ? file.OldName : file.NewName;
  const std::string& newName = file.New ? file.NewName : file.OldName;
  sink(TPatchLineKind::Header, "diff --git " + QuotePatchName("a/" + oldName) + " " +
                                   QuotePatchName("b/" + newName) + "\n");
  if (!file.Old) sink(TPatchLineKind::Header, "new file mode 100644\n");
  if (!file.New) {
    sink(TPatchLineKind::Header, "deleted file mode 100644\n");
    // GNU patch takes the deletion of an empty file for a patch applied
    // the wrong way round unless git's name of the empty content says the
    // old file is empty.
    if (oldText.empty()) sink(TPatchLineKind::Header, "index e69de29..0000000\n");
  }
  if (renamed) {
    sink(TPatchLineKind::Header, "rename from " + QuotePatchName(oldName) + "\n");
    sink(TPatchLineKind::Header, "rename to " + QuotePatchName(newName) + "\n");
  }
  if (oldText == newText) return w.counts;  // empty new or deleted file, or a pure rename

  const auto oldLines = PatchLines(oldText);
  const auto newLines = PatchLines(newText);
  sink(TPatchLineKind::Header, "--- " + SideName("a/", oldName, file.Old.has_value()) + "\n");
  sink(TPatchLineKind::Header, "+++ " + SideName("b/", newName, file.New.has_value()) + "\n");
  WriteHunks(w, oldLines, newLines, ChangedBlocks(oldLines, newLines), std::max(0, context));
  return w.counts;
}

TPatchCounts CountChanges(const TPatchFile& file) {
  const TPatchSink none = [](TPatchLineKind, std::string_view) {};
  return WriteUnifiedDiff(file, 0, none);
}

}  // namespace pelto
