// Changes of files for people and patch tools: patch, counts, letters and
// names, side by side.

#include "cli/Changes.h"

#include <algorithm>
#include <ostream>

#include "diff/WordDiff.h"
#include "diff/uDiffRows.h"

namespace pelto::cli {

namespace {

// Both names with slashes, and neither side's bytes.
TPatchFile NamesOf(const TFileChange& c) {
  return {TCommandNames::Slashed(c.OldName), TCommandNames::Slashed(c.NewName), std::nullopt,
          std::nullopt};
}

// A side the change lacks (an added or deleted file) stays nullopt.
TPatchFile PatchOf(const TFileChange& c) {
  TPatchFile f = NamesOf(c);
  if (c.Old) f.Old = c.Old->Bytes();
  if (c.New) f.New = c.New->Bytes();
  return f;
}

// Whether the text rule calls the change binary, from the first bytes of
// its sides: such a change is named, not shown, and neither side is held
// for it (unless git's binary patch, which carries them, is asked for).
bool Binary(const TFileChange& c) {
  // The new name decides which rule applies unless the file was deleted, when the old name does.
  return !IsPatchText(c.New ? c.NewName : c.OldName, c.Old ? &*c.Old : nullptr,
                      c.New ? &*c.New : nullptr);
}

// Used to print, and, given a sink that drops every line, to count for --stat.
TPatchCounts BinaryDiff(const TFileChange& c, const TPatchSink& sink) {
  return WriteBinaryDiff(NamesOf(c), c.Old ? &*c.Old : nullptr, c.New ? &*c.New : nullptr, sink);
}

// ---- the patch -----------------------------------------------------------------------

void PrintPatch(std::ostream& out, const std::vector<TFileChange>& changes,
                const TPatchOptions& options, const TStyle& style) {
  const TPatchSink sink = PatchPrinter(out, style);
  for (const TFileChange& c : changes) {
    // With --binary the text rule is not asked and every change goes to WriteUnifiedDiff.
    if (!options.Binary && Binary(c))
      BinaryDiff(c, sink);
    else
      WriteUnifiedDiff(PatchOf(c), options, sink);
  }
}

// ---- --stat ----------------------------------------------------------------------------

void PrintStat(std::ostream& out, const std::vector<TFileChange>& changes,
               const TCommandNames& names, const TStyle& style) {
  struct Line {
    std::string Name;
    TPatchCounts Counts;
    std::size_t OldSize, NewSize;
  };
  std::vector<Line> lines;
  std::size_t nameWidth = 0;
  std::int64_t most = 0, added = 0, removed = 0;
  const TPatchSink none = [](TPatchLineKind, std::string_view) {};
  for (const TFileChange& c : changes) {
    std::string name = names.Shown(c.NewName);
    // A rename shows as "old => new" only when both sides exist and the names differ.
    if (c.Old && c.New && c.OldName != c.NewName) name = names.Shown(c.OldName) + " => " + name;
    // A binary change is counted by its sizes, its sides never held.
    const TPatchCounts counts = Binary(c) ? BinaryDiff(c, none) : CountChanges(PatchOf(c));
    lines.push_back({name, counts, c.Old ? c.Old->Size() : 0, c.New ? c.New->Size() : 0});
    nameWidth = std::max(nameWidth, name.size());
    most = std::max(most, counts.Added + counts.Removed);
    added += counts.Added;
    removed += counts.Removed;
  }
  // Each count is right-aligned to the digits of the largest total: 1234 gives width 4.
  const int numberWidth = DecimalDigits(static_cast<std::uint64_t>(most));
  // The bars share what the width leaves, scaled down when the largest
  // change would not fit.
  const std::int64_t room = std::max<std::int64_t>(
      10, OutputWidth() - static_cast<std::int64_t>(nameWidth) - numberWidth - 6);
  // Bars scale only when the largest change does not fit. With room 50 and most 200, 30 lines give
  // 30*50/200 = 7 marks, and 3 lines give 0, raised to 1, so no nonzero count loses its bar.
  auto bar = [&](std::int64_t n) {
    if (most <= room || n == 0) return n;
    return std::max<std::int64_t>(1, n * room / most);
  };
  for (const Line& l : lines) {
    std::string name = l.Name;
    name.resize(nameWidth, ' ');
    out << ' ' << name << " | ";
    if (l.Counts.Binary) {
      out << "Bin " << l.OldSize << " -> " << l.NewSize << " bytes\n";
      continue;
    }
    std::string count = std::to_string(l.Counts.Added + l.Counts.Removed);
    // Never negative, since every total is at most most.
    count.insert(0, static_cast<std::size_t>(numberWidth) - count.size(), ' ');
    out << count;
    if (l.Counts.Added + l.Counts.Removed > 0)
      out << ' '
          << style.Paint(std::string(static_cast<std::size_t>(bar(l.Counts.Added)), '+'),
                         TStyle::kGreen)
          << style.Paint(std::string(static_cast<std::size_t>(bar(l.Counts.Removed)), '-'),
                         TStyle::kRed);
    out << '\n';
  }
  out << Format(" %zu file%s changed", lines.size(), lines.size() == 1 ? "" : "s");
  // Both parts print when both totals are zero, giving ", 0 insertions(+), 0 deletions(-)".
  if (added > 0 || removed == 0)
    out << Format(", %lld insertion%s(+)", static_cast<long long>(added), added == 1 ? "" : "s");
  if (removed > 0 || added == 0)
    out << Format(", %lld deletion%s(-)", static_cast<long long>(removed), removed == 1 ? "" : "s");
  out << '\n';
}

// ---- side by side ----------------------------------------------------------------------

std::string Expand(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A tab pads to the next multiple of 4 in the output so far: "ab\t" adds two spaces.
    if (c == '\t')
      out.append(4 - out.size() % 4, ' ');
    else
      out.push_back(c);
  }
  return out;
}

// One column of a side-by-side row, `width` characters wide.
class Column {
 public:
  // out_ holds the text with colour codes, visible_ counts the characters shown, and cut_ keeps
  // out_ as it stood before the character that filled the width.
  Column(const TStyle& s, std::size_t width) : s_(s), width_(width) {}
  void Text(std::string_view text, const char* color = "") {
    for (char c : Expand(text)) Put(c, s_.Start(color));
  }
  void Mark(std::string_view mark) {
    // Word markers are written only without colour; with colour the colour alone shows the change.
    if (!s_.On()) Text(mark);
  }
  // Pads (or cuts) to the width; returns the column.
  std::string Done(bool tinted) {
    // With width 20 and 25 characters shown, out_ goes back to the first 19 characters and '>'
    // makes the 20th.
    if (visible_ > width_) {
      // Cut where the width ends; the mark says the line goes on.
      out_ = cut_;
      visible_ = width_ - 1;
      out_ += s_.Reset();
      out_ += '>';
      ++visible_;
    }
    std::string pad(width_ - visible_, ' ');
    // A tinted column is tinted across its padding too; placeholder rows use this.
    if (tinted) return std::string(s_.Start(TStyle::kTint)) + out_ + pad + s_.Reset();
    return out_ + s_.Reset() + pad;
  }

 private:
  void Put(char c, const char* color) {
    if (visible_ == width_ - 1) cut_ = out_;
    // A colour code is written only when the colour changes, not for every character.
    if (std::string_view(color) != current_) {
      out_ += s_.Reset();
      out_ += color;
      current_ = color;
    }
    out_ += c;
    // UTF-8 continuation bytes take no column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++visible_;
  }

  const TStyle& s_;
  std::size_t width_;
  std::size_t visible_ = 0;
  std::string out_, cut_;
  const char* current_ = "";
};

// "@@ -12 +14 @@": the first line each side shows from row `i` on.
std::string Stretch(const std::vector<TDiffRow>& left, const std::vector<TDiffRow>& right,
                    std::size_t i) {
  // Line numbers are 1-based; "-" when the side has only placeholders from row i on.
  auto first = [&](const std::vector<TDiffRow>& rows) {
    for (std::size_t k = i; k < rows.size(); ++k)
      if (!rows[k].IsPlaceholder) return std::to_string(rows[k].LineNo + 1);
    return std::string("-");
  };
  return "@@ -" + first(left) + " +" + first(right) + " @@";
}

void PrintSideBySide(std::ostream& out, std::string_view before, std::string_view after,
                     std::size_t totalWidth, int context, const TStyle& s) {
  const auto leftLines = ViewLines(before);
  const auto rightLines = ViewLines(after);
  const auto view = BuildSideBySideView(leftLines, rightLines);
  // Digits of the row count plus one space: 250 rows give a gutter of 4.
  const int gutter = DecimalDigits(std::max(view->Left.size(), std::size_t{1})) + 1;
  // The " | " between columns takes 3, so a width of 80 gives columns of 38.
  const std::size_t column = std::max<std::size_t>(20, (totalWidth - 3) / 2);

  auto side = [&](const TDiffRow& r, const TDiffRow& other, bool isLeft) {
    Column c(s, column);
    if (r.IsPlaceholder) return c.Done(true);
    std::string number = std::to_string(r.LineNo + 1);
    number.insert(0, static_cast<size_t>(std::max(0, gutter - static_cast<int>(number.size()))),
                  ' ');
    c.Text(number + " ");
    const char* kindColor = r.Kind == rkDeleted   ? TStyle::kRed
                            : r.Kind == rkAdded   ? TStyle::kGreen
                            : r.Kind == rkChanged ? TStyle::kCyan
                                                  : "";
    c.Text(r.Kind == rkDeleted   ? "- "
           : r.Kind == rkAdded   ? "+ "
           : r.Kind == rkChanged ? "* "
                                 : "  ",
           kindColor);
    if (r.Kind != rkChanged) {
      c.Text(r.Text, kindColor);
      return c.Done(false);
    }
    // Changed words between markers, or in their colour.
    const TWordDiff words =
        isLeft ? CompareWords(r.Text, other.Text) : CompareWords(other.Text, r.Text);
    for (const TWordRun& run : isLeft ? words.Left : words.Right) {
      const std::string_view text = r.Text.substr(run.Start, run.Length);
      if (!run.Changed) {
        c.Text(text);
        continue;
      }
      c.Mark(isLeft ? "[-" : "{+");
      c.Text(text, isLeft ? TStyle::kRedBack : TStyle::kGreenBack);
      c.Mark(isLeft ? "-]" : "+}");
    }
    return c.Done(false);
  };

  // The changed rows with `context` rows around them; a stretch that does
  // not start at the top is led by a line naming its first lines.
  const std::size_t n = view->Left.size();
  std::vector<bool> shown(n, false);
  const std::size_t around = static_cast<std::size_t>(std::max(0, context));
  // Each changed row marks its neighbours: with context 3, a change at row 10 shows rows 7 to 13.
  for (std::size_t i = 0; i < n; ++i)
    if (view->Left[i].Kind != rkSame || view->Right[i].Kind != rkSame)
      for (std::size_t k = i > around ? i - around : 0; k < n && k <= i + around; ++k)
        shown[k] = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    // A header is printed only where a hidden row precedes.
    if (i > 0 && !shown[i - 1])
      out << s.Paint(Stretch(view->Left, view->Right, i), TStyle::kCyan) << '\n';
    out << side(view->Left[i], view->Right[i], true) << " | "
        << side(view->Right[i], view->Left[i], false) << '\n';
  }
}

void PrintSideBySide(std::ostream& out, const std::vector<TFileChange>& changes,
                     const TCommandNames& names, std::size_t width, int context,
                     const TStyle& style) {
  bool first = true;
  for (const TFileChange& c : changes) {
    std::string title = names.Shown(c.NewName);
    if (c.Old && c.New && c.OldName != c.NewName) title = names.Shown(c.OldName) + " -> " + title;
    if (!c.Old) title += " (new)";
    if (!c.New) title += " (deleted)";
    if (!first) out << '\n';
    first = false;
    out << style.Paint(title, TStyle::kBold) << '\n';
    // The title is printed even for a binary change; only its lines are skipped.
    if (Binary(c)) {
      out << "Binary file: no lines to compare.\n";
      continue;
    }
    const TPatchFile patch = PatchOf(c);
    // A missing side compares as empty text, so a new file shows as all lines added.
    const std::string_view before = patch.Old.value_or(std::string_view());
    const std::string_view after = patch.New.value_or(std::string_view());
    PrintSideBySide(out, before, after, width, context, style);
  }
}

// ---- --name-status -----------------------------------------------------------------------

// How much of a renamed file stayed, as git's "R<score>" says it: the
// bytes of the lines both sides share, against the larger side.
int Similarity(std::string_view before, std::string_view after) {
  // Covers two empty texts as well.
  if (before == after) return 100;
  const auto oldLines = PatchLines(before);
  const auto newLines = PatchLines(after);
  std::size_t kept = 0, i = 0;
  // Lines outside the blocks are the shared ones; kept sums their bytes from the old side. With 60
  // shared bytes and a larger side of 120 bytes the score is 60*100/120 = 50, printed as R050.
  for (const TDiffBlock& b : PatchBlocks(oldLines, newLines)) {
    for (; i < static_cast<std::size_t>(b.Start1); ++i) kept += oldLines[i].size();
    i = static_cast<std::size_t>(b.End1);
  }
  for (; i < oldLines.size(); ++i) kept += oldLines[i].size();
  const std::size_t larger = std::max(before.size(), after.size());
  return larger == 0 ? 100 : static_cast<int>(kept * 100 / larger);
}

void PrintNameStatus(std::ostream& out, const std::vector<TFileChange>& changes,
                     const TCommandNames& names) {
  for (const TFileChange& c : changes) {
    if (c.Renamed()) {
      out << Format("R%03d", Similarity(c.Old->Bytes(), c.New->Bytes())) << '\t'
          << names.Shown(c.OldName) << '\t' << names.Shown(c.NewName) << '\n';
      continue;
    }
    // A when there is no old side, D when there is no new side, M otherwise.
    out << (!c.Old ? 'A' : !c.New ? 'D' : 'M') << '\t' << names.Shown(c.NewName) << '\n';
  }
}

}  // namespace

void DeclareChangeOptions(ArgParser& args, const std::vector<const char*>& shapes) {
  args.Option("-U");
  args.Option("--unified");
  args.Flag("--binary");
  for (const char* s : shapes) {
    args.Flag(s);
    // --width is declared only when side by side is one of the shapes.
    if (std::string_view(s) == "--side-by-side") args.Option("--width");
  }
}

TChangeOutput TakeChangeOptions(const ArgParser& args, const std::vector<const char*>& shapes,
                                TChangeShape fallback) {
  TChangeOutput how;
  how.Shape = fallback;
  std::vector<std::string> listed;
  int given = 0;
  for (const char* s : shapes) {
    const std::string_view name(s);
    // --patch counts through the -p entry, so giving both -p and --patch counts once.
    if (name == "--patch") continue;  // the same as -p
    listed.emplace_back(name);
    if (!args.Has(name) && !(name == "-p" && args.Has("--patch"))) continue;
    ++given;
    how.Shape = name == "--stat"                               ? TChangeShape::Stat
                : name == "--name-status"                      ? TChangeShape::NameStatus
                : name == "--side-by-side" || name == "--tool" ? TChangeShape::SideBySide
                                                               : TChangeShape::Patch;
  }
  // Listed {-p, --stat, --name-status} gives "give one of -p, --stat and --name-status".
  if (given > 1) {
    std::string list;
    for (std::size_t i = 0; i < listed.size(); ++i)
      list += (i == 0 ? "" : i + 1 == listed.size() ? " and " : ", ") + listed[i];
    throw EUsage("give one of " + list);
  }
  // -U wins over --unified; both default to 3 lines.
  how.Patch.Context = args.Has("-U") ? args.Number("-U", 3) : args.Number("--unified", 3);
  how.Patch.Binary = args.Has("--binary");
  if (how.Shape == TChangeShape::SideBySide)
    how.Width = static_cast<std::size_t>(
        std::max(44, args.Has("--width") ? args.Number("--width", 80) : OutputWidth()));
  return how;
}

void PrintChanges(std::ostream& out, const std::vector<TFileChange>& changes,
                  const TChangeOutput& how, const TCommandNames& names, const TStyle& style) {
  switch (how.Shape) {
    case TChangeShape::None:
      break;
    case TChangeShape::Patch:
      PrintPatch(out, changes, how.Patch, style);
      break;
    case TChangeShape::Stat:
      // With no changes --stat prints nothing, not even the summary line.
      if (!changes.empty()) PrintStat(out, changes, names, style);
      break;
    case TChangeShape::NameStatus:
      PrintNameStatus(out, changes, names);
      break;
    case TChangeShape::SideBySide:
      PrintSideBySide(out, changes, names, how.Width, how.Patch.Context, style);
      break;
  }
}

}  // namespace pelto::cli
