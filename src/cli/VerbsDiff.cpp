// diff: the changes the status lists hold, as a patch (unified format),
// as counts (--stat), side by side, or in the comparison program of the
// options (--tool).

#include <algorithm>
#include <ostream>
#include <set>

#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "compare/uCompareUtils.h"
#include "diff/UnifiedDiff.h"
#include "diff/WordDiff.h"
#include "diff/uDiffRows.h"
#include "settings/uOptions.h"

namespace pelto::cli {

namespace {

// One file's change, with both versions as a patch carries them.
struct Change {
  const TListItemData* Row;
  TRowVersions Versions;
  // Whether a side holds a NUL byte, read up to the first one: a binary
  // change is named, not shown, and neither side is held for it.
  bool Binary() const {
    if (!binary_)
      binary_ = (Versions.Old && !IsPatchText(*Versions.Old)) ||
                (Versions.New && !IsPatchText(*Versions.New));
    return *binary_;
  }
  TPatchFile Patch() const {
    TPatchFile f{TCommandNames::Slashed(Versions.OldName), TCommandNames::Slashed(Versions.NewName),
                 std::nullopt, std::nullopt};
    if (Binary()) {
      // A binary patch says only whether the sides differ: they stand in
      // as one binary byte, the same or not as the contents are (read side
      // by side up to the first difference).
      static constexpr std::string_view kSame("\0", 1), kOther("\0\1", 2);
      const bool same = Versions.Old && Versions.New && Versions.Old->SameBytes(*Versions.New);
      if (Versions.Old) f.Old = kSame;
      if (Versions.New) f.New = same ? kSame : kOther;
      return f;
    }
    if (Versions.Old) f.Old = Versions.Old->Bytes();
    if (Versions.New) f.New = Versions.New->Bytes();
    return f;
  }

  mutable std::optional<bool> binary_;  // Binary(), once asked
};

// The rows' changes in list order; a rename pair once, by its new name.
std::vector<Change> Changes(TWorkspace& workspace, const std::vector<TListItemData*>& rows,
                            bool staged) {
  std::vector<Change> changes;
  std::set<const TListItemData*> done;
  for (const TListItemData* row : rows) {
    const TListItemData* r = row->Status == lsRenamedOld && row->RenameLink ? row->RenameLink : row;
    if (!done.insert(r).second) continue;
    changes.push_back({r, workspace.Versions(*r, staged), std::nullopt});
  }
  return changes;
}

// ---- the patch -----------------------------------------------------------------------

void PrintPatch(std::ostream& out, const std::vector<Change>& changes, int context,
                const TStyle& style) {
  for (const Change& c : changes) {
    WriteUnifiedDiff(c.Patch(), context, [&](TPatchLineKind kind, std::string_view text) {
      const char* sgr = nullptr;
      switch (kind) {
        case TPatchLineKind::Header:
          sgr = TStyle::kBold;
          break;
        case TPatchLineKind::Hunk:
          sgr = TStyle::kCyan;
          break;
        case TPatchLineKind::Removed:
          sgr = TStyle::kRed;
          break;
        case TPatchLineKind::Added:
          sgr = TStyle::kGreen;
          break;
        default:
          break;
      }
      if (!sgr || !style.On()) {
        out << text;
        return;
      }
      // The colour ends before the line end (LF, or the CR LF the line carries).
      std::size_t body = text.size() - 1;
      if (body > 0 && text[body - 1] == '\r') --body;
      out << sgr << text.substr(0, body) << style.Reset() << text.substr(body);
    });
  }
}

// ---- --stat ----------------------------------------------------------------------------

void PrintStat(std::ostream& out, const std::vector<Change>& changes, const TCommandNames& names,
               const TStyle& style) {
  struct Line {
    std::string Name;
    TPatchCounts Counts;
    std::size_t OldSize, NewSize;
  };
  std::vector<Line> lines;
  std::size_t nameWidth = 0;
  std::int64_t most = 0, added = 0, removed = 0;
  for (const Change& c : changes) {
    const TPatchFile patch = c.Patch();
    std::string name = names.Shown(c.Versions.NewName);
    if (c.Versions.Old && c.Versions.New && c.Versions.OldName != c.Versions.NewName)
      name = names.Shown(c.Versions.OldName) + " => " + name;
    const TPatchCounts counts = CountChanges(patch);
    lines.push_back({name, counts, c.Versions.Old ? c.Versions.Old->Size() : 0,
                     c.Versions.New ? c.Versions.New->Size() : 0});
    nameWidth = std::max(nameWidth, name.size());
    most = std::max(most, counts.Added + counts.Removed);
    added += counts.Added;
    removed += counts.Removed;
  }
  const int numberWidth = DecimalDigits(static_cast<std::uint64_t>(most));
  // The bars share what the width leaves, scaled down when the largest
  // change would not fit.
  const std::int64_t room = std::max<std::int64_t>(
      10, OutputWidth() - static_cast<std::int64_t>(nameWidth) - numberWidth - 6);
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
  Column(const TStyle& s, std::size_t width) : s_(s), width_(width) {}
  void Text(std::string_view text, const char* color = "") {
    for (char c : Expand(text)) Put(c, s_.Start(color));
  }
  void Mark(std::string_view mark) {
    if (!s_.On()) Text(mark);
  }
  // Pads (or cuts) to the width; returns the column.
  std::string Done(bool tinted) {
    if (visible_ > width_) {
      // Cut where the width ends; the mark says the line goes on.
      out_ = cut_;
      visible_ = width_ - 1;
      out_ += s_.Reset();
      out_ += '>';
      ++visible_;
    }
    std::string pad(width_ - visible_, ' ');
    if (tinted) return std::string(s_.Start(TStyle::kTint)) + out_ + pad + s_.Reset();
    return out_ + s_.Reset() + pad;
  }

 private:
  void Put(char c, const char* color) {
    if (visible_ == width_ - 1) cut_ = out_;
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

void PrintSideBySide(std::ostream& out, std::string_view before, std::string_view after,
                     std::size_t totalWidth, const TStyle& s) {
  const auto leftLines = ViewLines(before);
  const auto rightLines = ViewLines(after);
  const auto view = BuildSideBySideView(leftLines, rightLines);
  const int gutter = DecimalDigits(std::max(view->Left.size(), std::size_t{1})) + 1;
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

  for (size_t i = 0; i < view->Left.size(); ++i)
    out << side(view->Left[i], view->Right[i], true) << " | "
        << side(view->Right[i], view->Left[i], false) << '\n';
}

void PrintSideBySide(std::ostream& out, const std::vector<Change>& changes,
                     const TCommandNames& names, std::size_t width, const TStyle& style) {
  bool first = true;
  for (const Change& c : changes) {
    std::string title = names.Shown(c.Versions.NewName);
    if (c.Versions.Old && c.Versions.New && c.Versions.OldName != c.Versions.NewName)
      title = names.Shown(c.Versions.OldName) + " -> " + title;
    if (!c.Versions.Old) title += " (new)";
    if (!c.Versions.New) title += " (deleted)";
    if (!first) out << '\n';
    first = false;
    out << style.Paint(title, TStyle::kBold) << '\n';
    if (c.Binary()) {
      out << "Binary file: no lines to compare.\n";
      continue;
    }
    const TPatchFile patch = c.Patch();
    const std::string_view before = patch.Old.value_or(std::string_view());
    const std::string_view after = patch.New.value_or(std::string_view());
    PrintSideBySide(out, before, after, width, style);
  }
}

}  // namespace

int RunDiff(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--staged");
  args.Flag("--cached");
  args.Flag("--stat");
  args.Option("-U");
  args.Option("--unified");
  args.Flag("--side-by-side");
  args.Option("--width");
  args.Flag("--tool");
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  const bool staged = args.Has("--staged") || args.Has("--cached");
  const int shapes = args.Has("--stat") + args.Has("--side-by-side") + args.Has("--tool");
  if (shapes > 1) throw EUsage("give one of --stat, --side-by-side and --tool");
  if (args.Has("--tool") && args.Positional().size() != 1)
    throw EUsage("diff --tool needs one NAME");
  const int context = args.Has("-U") ? args.Number("-U", 3) : args.Number("--unified", 3);
  if (staged) RequireRepository(ctx);

  TWorkspace workspace;
  OpenAndScan(workspace, ctx, false);
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  const std::vector<TListItemData*> list =
      staged ? workspace.StagedRows() : workspace.UnstagedRows();
  const std::vector<TListItemData*> rows =
      args.Positional().empty() ? list
                                : SelectRows(list, args.Positional(), names,
                                             staged ? "staged change" : "unstaged change");

  if (args.Has("--tool")) {
    if (rows.size() != 1)
      throw EUsage(Format("'%s' names %zu changes; --tool shows one", args.Positional()[0].c_str(),
                          rows.size()));
    // The comparer of the options, as "Show Changes" runs it; the internal
    // one is the side-by-side view.
    const TOptions options = LoadOptions();
    TExternalComparer* comparer = GetComparer(&options);
    if (!comparer)
      throw EPeltoError(Format("No comparer of type %d", static_cast<int>(options.ComparerType)));
    if (!dynamic_cast<TInternalComparer*>(comparer)) {
      workspace.ShowChanges(*rows[0], staged, options);
      return 0;
    }
  }

  const std::vector<Change> changes = Changes(workspace, rows, staged);
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  if (args.Has("--stat")) {
    if (!changes.empty()) PrintStat(ctx.Out, changes, names, style);
  } else if (args.Has("--side-by-side") || args.Has("--tool")) {
    const std::size_t width = static_cast<std::size_t>(
        std::max(44, args.Has("--width") ? args.Number("--width", 80) : OutputWidth()));
    PrintSideBySide(ctx.Out, changes, names, width, style);
  } else {
    PrintPatch(ctx.Out, changes, context, style);
  }
  return 0;
}

}  // namespace pelto::cli
