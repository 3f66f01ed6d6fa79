// Who last changed each line of a file: the file's contents are compared,
// version by version back through its renames, with the one before; a line
// that a comparison finds added belongs to the newer version, the others
// are followed further back.

#include <algorithm>

#include "diff/UnifiedDiff.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "store/uMyFileTypes.h"
#include "workspace/Lookback.h"

namespace pelto {

namespace {

std::string WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

TAnnotation AnnotateFile(TPelto_Engine& engine, std::string_view name, std::int32_t version) {
  TMyContaner* c = engine.Store->LoadedContainer(version);
  if (!c) throw ENotFound(Format("Version %d not found", version));
  const int at = c->Files.PositionOf(name);
  const std::string shown = SlashedName(name);
  if (at < 0) throw ENotFound(Format("File '%s' not found in version %d", shown.c_str(), version));
  const TRecordView record = c->Files.ViewAt(at);
  if (record.Deleted)
    throw ENotFound(Format("File '%s' is deleted in version %d", shown.c_str(), version));

  TAnnotation result;
  result.Name = std::string(record.Name);
  result.Version = version;
  TContent content = RecordContent(engine, *c, at);
  if (!FileTypes().IsText(result.Name, {&content}))
    throw ERefused(Format("'%s' is a binary file: it has no lines to annotate", shown.c_str()));
  std::vector<std::string_view> lines = PatchLines(content.Bytes());
  result.Lines.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) result.Lines[i].Text = WithoutLineEnd(lines[i]);

  // Where each line of the content being looked at is in the result; -1
  // once a line is given its version.
  std::vector<int> toResult(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) toResult[i] = static_cast<int>(i);
  std::size_t open = lines.size();
  std::string curName = result.Name;
  std::int32_t holder = record.LinkVersion;
  auto give = [&](std::size_t line, std::int32_t v) {
    const int r = toResult[line];
    if (r < 0) return;
    result.Lines[static_cast<std::size_t>(r)].Version = v;
    result.Lines[static_cast<std::size_t>(r)].Name = curName;
    result.Lines[static_cast<std::size_t>(r)].OldLine = static_cast<std::int32_t>(line) + 1;
    toResult[line] = -1;
    --open;
  };
  auto giveAll = [&](std::int32_t v) {
    for (std::size_t i = 0; i < lines.size() && open > 0; ++i) give(i, v);
  };

  while (open > 0) {
    // The version that made the current content, and the one before it.
    TMyContaner* h = holder > 0 ? engine.Store->LoadedContainer(holder) : nullptr;
    const int hp = h ? h->Files.PositionOf(curName) : -1;
    if (hp < 0 || h->Files.ViewAt(hp).LinkVersion != holder) {
      giveAll(holder);  // the chain is broken: the record says who made it
      break;
    }
    const TRecordView hv = h->Files.ViewAt(hp);
    const std::string prevName(hv.Renamed && !hv.Deleted ? hv.LinkedFileName : hv.Name);
    TMyContaner* before = VersionBefore(engine, *h);
    if (before && !before->Loaded) before = engine.Store->LoadedContainer(before->Version);
    const int bp = before ? before->Files.PositionOf(prevName) : -1;
    if (bp < 0 || before->Files.ViewAt(bp).Deleted) {
      giveAll(holder);  // added here
      break;
    }
    TContent older = RecordContent(engine, *before, bp);
    if (!FileTypes().IsText(prevName, {&older})) {
      giveAll(holder);  // it was binary before: every line is new here
      break;
    }
    std::vector<std::string_view> olderLines = PatchLines(older.Bytes());
    std::vector<int> olderToResult(olderLines.size(), -1);
    std::size_t i = 0, j = 0;  // older line, current line
    auto matchUpTo = [&](std::size_t end) {
      for (; i < end && j < lines.size(); ++i, ++j) olderToResult[i] = toResult[j];
    };
    for (const TDiffBlock& b : PatchBlocks(olderLines, lines)) {
      matchUpTo(static_cast<std::size_t>(b.Start1));
      for (j = static_cast<std::size_t>(b.Start2); j < static_cast<std::size_t>(b.End2); ++j)
        give(j, holder);
      i = static_cast<std::size_t>(b.End1);
    }
    matchUpTo(olderLines.size());
    if (open == 0) break;
    toResult = std::move(olderToResult);
    lines = std::move(olderLines);
    content = std::move(older);
    curName = std::string(before->Files.NameAt(bp));
    holder = before->Files.ViewAt(bp).LinkVersion;
  }
  return result;
}

}  // namespace pelto
