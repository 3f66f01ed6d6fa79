/*
 * Runs the interactive hunk selection for staging, unstaging and reverting. AskHunkByHunk gathers
 * the rows to ask about, builds a patch from each file's two workspace versions, and prints either
 * the whole diff or one hunk at a time. Asker repeats each prompt until the answer is usable.
 * Answers mark diff blocks as taken, and once a file is done, the lines of those blocks go to the
 * workspace in one call.
 */
#include "cli/Hunks.h"

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "cli/Output.h"
#include "cli/Repository.h"
#include "diff/UnifiedDiff.h"

namespace pelto::cli {

namespace {

// The words of each verb.
struct TVerbWords {
  const char* Do;    // "Stage"
  const char* Done;  // "staged": the workspace's refusals say it
  const char* Help;  // the help's "y - ... this hunk"
};

TVerbWords WordsOf(THunkVerb verb) {
  switch (verb) {
    case THunkVerb::Stage:
      return {"Stage", "staged", "stage"};
    case THunkVerb::Unstage:
      return {"Unstage", "unstaged", "unstage"};
    case THunkVerb::Revert:
      return {"Revert", "reverted", "revert"};
  }
  return {"", "", ""};
}

std::string HelpText(const TVerbWords& w, bool canSplit) {
  std::string help = Format(
      "y - %s this hunk\n"
      "n - do not %s this hunk\n"
      "q - quit; do not %s this hunk or any of the remaining ones\n"
      "a - %s this hunk and all later hunks in the file\n"
      "d - do not %s this hunk or any of the later hunks in the file\n",
      w.Help, w.Help, w.Help, w.Help, w.Help);
  if (canSplit) help += "s - split the current hunk into smaller hunks\n";
  return help + "? - print help\n";
}

enum class TAnswer { Yes, No, Quit, All, Done, Split };

// One file's question and its answers, read until one is usable.
class Asker {
 public:
  Asker(Context& ctx, std::istream& in, const TVerbWords& words, const TStyle& style)
      : ctx_(ctx), in_(in), words_(words), style_(style) {}

  // Asks `question` (with its position, "(1/3) ", when there is one);
  // `splitRefusal`: the answer to s when the hunk cannot be split.
  TAnswer Ask(const std::string& position, const std::string& question, bool canSplit,
              const std::string& splitRefusal) {
    for (;;) {
      ctx_.Out << style_.Paint(
                      position + question + (canSplit ? " [y,n,q,a,d,s,?]? " : " [y,n,q,a,d,?]? "),
                      TStyle::kBold)
               << std::flush;
      std::string line;
      // End of input answers q; the newline ends the prompt's line so later output starts on a
      // line of its own.
      if (!std::getline(in_, line)) {
        ctx_.Out << '\n';
        return TAnswer::Quit;
      }
      // Only the first character counts, so "yes" is y; an empty line becomes '\0' and falls to
      // the default branch.
      const char c = line.empty() ? '\0' : line[0];
      switch (c) {
        case 'y':
        case 'Y':
          return TAnswer::Yes;
        case 'n':
        case 'N':
          return TAnswer::No;
        case 'q':
        case 'Q':
          return TAnswer::Quit;
        case 'a':
        case 'A':
          return TAnswer::All;
        case 'd':
        case 'D':
          return TAnswer::Done;
        case 's':
        case 'S':
          if (canSplit) return TAnswer::Split;
          ctx_.Out << style_.Paint(splitRefusal, TStyle::kRed) << '\n';
          continue;
        case '?':
          ctx_.Out << HelpText(words_, canSplit);
          continue;
        default:
          // Any other answer prints the help in red, and the loop asks the same question again.
          ctx_.Out << style_.Paint(HelpText(words_, canSplit), TStyle::kRed);
      }
    }
  }

 private:
  Context& ctx_;
  std::istream& in_;
  const TVerbWords& words_;
  const TStyle& style_;
};

// What a file that only goes whole is asked about.
const char* WholeQuestion(const std::string& reason) {
  // Maps the reason TWorkspace::WholeOnly gives, or "a binary file", to the question's noun; any
  // other reason is asked about as a binary file.
  if (reason == "a new file") return "addition";
  if (reason == "a deletion") return "deletion";
  if (reason == "part of a rename") return "rename";
  return "this binary file";
}

}  // namespace

void AskHunkByHunk(Context& ctx, TWorkspace& workspace, const std::vector<TListItemData*>& rows,
                   THunkVerb verb, std::istream& answers) {
  const bool stagedList = verb == THunkVerb::Unstage;
  const TVerbWords words = WordsOf(verb);
  const TStyle style(UseColor(ctx));
  const TPatchSink print = PatchPrinter(ctx.Out, style);
  Asker asker(ctx, answers, words, style);

  // A rename pair is one change, asked about once by its new name; a new
  // file has nothing a revert could bring back.
  std::vector<TListItemData*> changes;
  std::set<const TListItemData*> seen;
  for (TListItemData* row : rows) {
    // The old half of a linked rename becomes its new half, and the set drops repeats, so a rename
    // listed by both names is asked once.
    TListItemData* r = row->Status == lsRenamedOld && row->RenameLink ? row->RenameLink : row;
    if (verb == THunkVerb::Revert && r->Status == lsNew) continue;
    if (seen.insert(r).second) changes.push_back(r);
  }
  if (changes.empty()) {
    ctx.Out << "No changes.\n";
    return;
  }

  // Carries out a whole-file answer for one row, with its own progress line; revert takes no
  // progress.
  auto whole = [&](TListItemData* row) {
    const std::vector<TListItemData*> one{row};
    ProgressLine progress(ctx);
    switch (verb) {
      case THunkVerb::Stage:
        workspace.Stage(one, progress.Progress());
        break;
      case THunkVerb::Unstage:
        workspace.Unstage(one, progress.Progress());
        break;
      case THunkVerb::Revert:
        workspace.Revert(one);
        break;
    }
  };

  for (TListItemData* row : changes) {
    const TRowVersions v = workspace.Versions(*row, stagedList);
    TPatchFile patch{TCommandNames::Slashed(v.OldName), TCommandNames::Slashed(v.NewName),
                     std::nullopt, std::nullopt};
    if (v.Old) patch.Old = v.Old->Bytes();
    if (v.New) patch.New = v.New->Bytes();
    const char* wholeOnly = TWorkspace::WholeOnly(*row, stagedList);
    const bool text = IsPatchText(patch);
    // Contents that cannot be treated as lines also go whole, as "a binary file".
    if (!wholeOnly && !text) wholeOnly = "a binary file";

    if (wholeOnly) {
      // The whole diff is shown with 3 lines of context; no s is offered, so s prints the refusal
      // naming the file and the reason.
      WriteUnifiedDiff(patch, 3, print);
      const std::string refusal =
          Format("Sorry, cannot split this hunk: '%s' is %s: only the whole file can be %s",
                 row->FileName.c_str(), wholeOnly, words.Done);
      const TAnswer a =
          asker.Ask("", std::string(words.Do) + " " + WholeQuestion(wholeOnly), false, refusal);
      // Yes and All carry out the file; No and Done leave it; Quit also stops every later file.
      if (a == TAnswer::Yes || a == TAnswer::All) whole(row);
      if (a == TAnswer::Quit) return;
      continue;
    }

    // Only a header that announces line hunks leads to questions; any other file is passed over
    // without one.
    if (WritePatchHeader(patch, print) != TPatchHeader::Lines) continue;
    const std::vector<std::string_view> oldLines = PatchLines(*patch.Old);
    const std::vector<std::string_view> newLines = PatchLines(*patch.New);
    const std::vector<TDiffBlock> blocks = PatchBlocks(oldLines, newLines);
    std::vector<TPatchHunk> hunks =
        GroupHunks(blocks, static_cast<std::int32_t>(oldLines.size()), 3);
    // One flag per diff block: hunks and their splits refer to blocks by FirstBlock and EndBlock,
    // so the flags survive a split.
    std::vector<char> taken(blocks.size(), 0);
    bool quit = false;
    for (std::size_t i = 0; i < hunks.size() && !quit;) {
      // A copy, because a split below erases and inserts into hunks while this hunk is still being
      // read.
      const TPatchHunk hunk = hunks[i];
      WriteHunk(hunk, oldLines, newLines, blocks, print);
      const TAnswer a =
          asker.Ask(Format("(%zu/%zu) ", i + 1, hunks.size()), std::string(words.Do) + " this hunk",
                    hunk.EndBlock - hunk.FirstBlock > 1, "");
      switch (a) {
        case TAnswer::Split: {
          const std::vector<TPatchHunk> parts = SplitHunk(hunk, blocks);
          ctx.Out << style.Paint(Format("Split into %zu hunks.", parts.size()), TStyle::kCyan)
                  << '\n';
          hunks.erase(hunks.begin() + static_cast<std::ptrdiff_t>(i));
          hunks.insert(hunks.begin() + static_cast<std::ptrdiff_t>(i), parts.begin(), parts.end());
          // i does not advance, so the first part is asked next, and the total grows: (2/3)
          // becomes (2/5) after a split into three.
          continue;
        }
        case TAnswer::Yes:
        case TAnswer::All:
          for (std::size_t k = hunk.FirstBlock; k < hunk.EndBlock; ++k) taken[k] = 1;
          break;
        case TAnswer::Quit:
          quit = true;
          break;
        default:
          break;
      }
      // All also marks the blocks of every later hunk and ends the file; Done ends it without
      // marking more.
      if (a == TAnswer::All)
        for (std::size_t j = i + 1; j < hunks.size(); ++j)
          for (std::size_t k = hunks[j].FirstBlock; k < hunks[j].EndBlock; ++k) taken[k] = 1;
      if (a == TAnswer::All || a == TAnswer::Done) break;
      ++i;
    }

    // Lines of the taken blocks gather in block order into one pick, so the workspace gets a
    // single call per file.
    TLinePick pick{TLineCut::Patch, {}};
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      if (!taken[k]) continue;
      const TLineChoice lines = BlockLines(blocks[k]);
      pick.Lines.Old.insert(pick.Lines.Old.end(), lines.Old.begin(), lines.Old.end());
      pick.Lines.New.insert(pick.Lines.New.end(), lines.New.begin(), lines.New.end());
    }
    if (!pick.Lines.Old.empty() || !pick.Lines.New.empty()) {
      ProgressLine progress(ctx);
      switch (verb) {
        case THunkVerb::Stage:
          workspace.StageLines(*row, pick, progress.Progress());
          break;
        case THunkVerb::Unstage:
          workspace.UnstageLines(*row, pick, progress.Progress());
          break;
        case THunkVerb::Revert:
          workspace.RevertLines(*row, pick);
          break;
      }
    }
    // Quit returns only after this file's earlier yes answers have been carried out.
    if (quit) return;
  }
}

}  // namespace pelto::cli
