// diff: the change of one row of the status lists, as the inline view or
// the side-by-side window shows it.

#include <algorithm>
#include <ostream>

#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "compare/uCompareUtils.h"
#include "diff/uDiffRows.h"
#include "platform/Paths.h"
#include "settings/uOptions.h"
#include "store/Names.h"

namespace pelto::cli {

namespace {

struct Style {
  bool Color = false;
  const char* Red() const { return Color ? "\033[31m" : ""; }
  const char* Green() const { return Color ? "\033[32m" : ""; }
  const char* Blue() const { return Color ? "\033[34m" : ""; }
  const char* Tint() const { return Color ? "\033[48;5;224m" : ""; }
  const char* Reset() const { return Color ? "\033[0m" : ""; }
};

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

int Digits(std::size_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

void PrintInline(std::ostream& out, const TListItemData& row, const Style& s) {
  static const std::vector<TDiffBlock> kNone;
  const auto& blocks = row.Comparer ? row.Comparer->Blocks() : kNone;
  const TInlineView view = BuildInlineView(row.Before.Lines(), row.After.Lines(), blocks);
  const int width = Digits(view.Rows.size()) + 2;
  for (const TDiffRow& r : view.Rows) {
    std::string number = r.Kind == rkDeleted ? "" : std::to_string(r.LineNo + 1);
    number.insert(0, static_cast<size_t>(std::max(0, width - static_cast<int>(number.size()))),
                  ' ');
    const char* color = r.Kind == rkDeleted ? s.Red() : r.Kind == rkAdded ? s.Green() : "";
    const char marker = r.Kind == rkDeleted ? '-' : r.Kind == rkAdded ? '+' : ' ';
    out << number << ' ' << color << marker << ' ' << Expand(r.Text) << (*color ? s.Reset() : "")
        << '\n';
  }
}

// One column of a side-by-side row, `width` characters wide.
class Column {
 public:
  Column(const Style& s, std::size_t width) : s_(s), width_(width) {}
  void Text(std::string_view text, const char* color = "") {
    for (char c : Expand(text)) Put(c, color);
  }
  void Mark(std::string_view mark) {
    if (!s_.Color) Text(mark);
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
    if (tinted) return std::string(s_.Tint()) + out_ + pad + s_.Reset();
    return out_ + s_.Reset() + pad;
  }

 private:
  void Put(char c, const char* color) {
    if (visible_ == width_ - 1) cut_ = out_;
    if (color != current_) {
      out_ += s_.Reset();
      out_ += color;
      current_ = color;
    }
    out_ += c;
    // UTF-8 continuation bytes take no column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++visible_;
  }

  const Style& s_;
  std::size_t width_;
  std::size_t visible_ = 0;
  std::string out_, cut_;
  const char* current_ = "";
};

void PrintSideBySide(std::ostream& out, std::string_view before, std::string_view after,
                     std::size_t totalWidth, const Style& s) {
  const auto leftLines = ViewLines(before);
  const auto rightLines = ViewLines(after);
  const auto view = BuildSideBySideView(leftLines, rightLines);
  const int gutter = Digits(std::max(view->Left.size(), std::size_t{1})) + 1;
  const std::size_t column = std::max<std::size_t>(20, (totalWidth - 3) / 2);

  auto side = [&](const TDiffRow& r, bool isLeft) {
    Column c(s, column);
    if (r.IsPlaceholder) return c.Done(true);
    std::string number = std::to_string(r.LineNo + 1);
    number.insert(0, static_cast<size_t>(std::max(0, gutter - static_cast<int>(number.size()))),
                  ' ');
    c.Text(number + " ");
    const char* kindColor = r.Kind == rkDeleted   ? s.Red()
                            : r.Kind == rkAdded   ? s.Green()
                            : r.Kind == rkChanged ? s.Blue()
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
    // Runs of one kind, in their colours, or between markers.
    const auto& items = view->CharDiffs[r.DiffIndex].Items();
    size_t i = 0;
    while (i < items.size()) {
      const TDiffKind kind = items[i].Kind;
      std::string run;
      for (; i < items.size() && items[i].Kind == kind; ++i) {
        if (isLeft && kind != dkAdded) run.push_back(items[i].Char1);
        if (!isLeft && kind != dkDeleted) run.push_back(items[i].Char2);
      }
      if (run.empty()) continue;
      if (kind == dkSame) {
        c.Text(run);
      } else {
        const bool removed = isLeft;
        c.Mark(removed ? "[-" : "{+");
        c.Text(run, kind == dkModified ? s.Blue() : removed ? s.Red() : s.Green());
        c.Mark(removed ? "-]" : "+}");
      }
    }
    return c.Done(false);
  };

  for (size_t i = 0; i < view->Left.size(); ++i)
    out << side(view->Left[i], true) << " | " << side(view->Right[i], false) << '\n';
}

}  // namespace

int RunDiff(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--staged");
  args.Flag("--side-by-side");
  args.Option("--width");
  args.Flag("--tool");
  args.Parse();
  if (args.Positional().size() != 1) throw EUsage("diff needs one NAME");
  const bool staged = args.Has("--staged");
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, false, !ctx.StderrIsTerminal);
  const std::vector<TListItemData*> list =
      staged ? workspace.StagedRows() : workspace.UnstagedRows();
  const auto names = StoredNames(args.Positional(), workspace.ProjectDir());
  const TListItemData* row = nullptr;
  for (const TListItemData* r : list)
    if (SameText(r->FileName, names[0])) {
      row = r;
      break;
    }
  if (!row)
    throw EPeltoError(
        Format("'%s' has no %s change", names[0].c_str(), staged ? "staged" : "unstaged"));

  if (args.Has("--tool")) {
    // The comparer of the options, as "Show Changes" runs it.
    const TOptions options = LoadOptions();
    TExternalComparer* comparer = GetComparer(&options);
    if (!comparer)
      throw EPeltoError(Format("No comparer of type %d", static_cast<int>(options.ComparerType)));
    if (!dynamic_cast<TInternalComparer*>(comparer)) {
      workspace.ShowChanges(*row, staged, options);
      return 0;
    }
    // The internal comparer is the side-by-side view.
  }

  Style style;
  style.Color = ctx.StdoutIsTerminal;
  // The old name of a rename shows its pair.
  if (row->Status == lsRenamedOld) {
    if (!row->RenameLink)
      throw EPeltoError(
          Format("Link to renamed file for '%s' is not founded", row->FileName.c_str()));
    row = row->RenameLink;
  }
  if (row->IsDeletion() && !row->IsRenamePair) return 0;  // nothing to show
  if (!row->IsText) {
    ctx.Out << "Binary file " << row->FileName << ": no lines to compare.\n";
    return 0;
  }
  if (!args.Has("--side-by-side") && !args.Has("--tool")) {
    PrintInline(ctx.Out, *row, style);
    return 0;
  }
  std::size_t width = 160;
  if (auto columns = platform::GetEnv("COLUMNS"); columns && std::atoi(columns->c_str()) > 40)
    width = static_cast<std::size_t>(std::atoi(columns->c_str()));
  if (args.Has("--width"))
    width = static_cast<std::size_t>(std::max(44, std::atoi(args.Value("--width").c_str())));
  // A file that is new has only one side: it is all added.
  const bool onlyNew = row->IsNewFile() && row->After.Content().Empty();
  PrintSideBySide(ctx.Out, onlyNew ? std::string_view() : row->Before.Content().Bytes(),
                  onlyNew ? row->Before.Content().Bytes() : row->After.Content().Bytes(), width,
                  style);
  return 0;
}

}  // namespace pelto::cli
