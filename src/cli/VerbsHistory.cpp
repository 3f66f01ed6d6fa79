// Reading the committed versions: log, show, cat, annotate.

#include <charconv>
#include <cstdio>
#include <map>
#include <ostream>

#include "cli/Changes.h"
#include "cli/Cli.h"
#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "diff/uDiffRows.h"
#include "workspace/HistorySession.h"
#include "workspace/Text.h"

namespace pelto::cli {

namespace {

// Turns the stored change-kind byte into a word for show --raw. ckModified4 reads "modified" like
// ckModified, and any other value reads "unknown" rather than failing.
const char* ChangeKindName(std::uint8_t kind) {
  switch (kind) {
    case ckNone:
      return "none";
    case ckModified:
      return "modified";
    case ckAdded:
      return "added";
    case ckCarried:
      return "carried";
    case ckModified4:
      return "modified";
    case ckRenamed:
      return "renamed";
    default:
      return "unknown";
  }
}

// Version, date, author, e-mail and the comment indented below them.
void PrintHeader(std::ostream& out, const TVersionInfo& v, const TStyle& style) {
  out << style.Paint("Version " + std::to_string(v.Version), TStyle::kYellow) << "\n"
      << "Date:    " << ShownDate(v.Date) << "\n"
      << "Author:  " << v.UserName << "\n"
      << "E-mail:  " << v.EMail << "\n\n";
  // Each comment line gets a four-space indent. The closing blank line keeps consecutive log
  // entries apart.
  for (auto line : SplitLines(v.Comment)) out << "    " << line << "\n";
  out << "\n";
}

// Number, date and the first line of the comment.
void PrintOneLine(std::ostream& out, const TVersionInfo& v, const TStyle& style) {
  // TrimControls runs before splitting, and only lines[0] is printed. With no lines at all, the
  // comment column is left empty.
  const auto lines = SplitLines(TrimControls(v.Comment));
  out << style.Paint(std::to_string(v.Version), TStyle::kYellow) << "  " << ShownDate(v.Date)
      << "  " << (lines.empty() ? std::string_view() : lines[0]) << "\n";
}

// What a version did to the files a log follows, in the words of status.
void PrintSteps(std::ostream& out, const std::vector<TFileStep>& steps,
                const TCommandNames& names) {
  // A rename prints both names, the old one first. The other events print one name after a padded
  // status word.
  for (const TFileStep& s : steps) {
    switch (s.Event) {
      case TFileEvent::Added:
        out << "    new:       " << names.Shown(s.Name) << "\n";
        break;
      case TFileEvent::Modified:
        out << "    modified:  " << names.Shown(s.Name) << "\n";
        break;
      case TFileEvent::Deleted:
        out << "    deleted:   " << names.Shown(s.Name) << "\n";
        break;
      case TFileEvent::Renamed:
        out << "    renamed:   " << names.Shown(s.OldName) << " -> " << names.Shown(s.Name) << "\n";
        break;
    }
  }
  out << "\n";
}

// The shapes each verb accepts. show adds --raw, which prints the stored records in place of the
// change listing.
const std::vector<const char*> kLogShapes = {"-p", "--patch", "--stat", "--name-status"};
const std::vector<const char*> kShowShapes = {"-p", "--patch", "--stat", "--name-status", "--raw"};

// The records a version holds, as show --raw lists them: digest, revision,
// link version, change kind, name and marks.
void PrintRecords(std::ostream& out, THistorySession& history, std::int32_t version, bool all,
                  const TCommandNames& names) {
  // With all set, every record of the version is listed, not only the changed ones. A record that
  // is both renamed and deleted is the old name's side, so it names where the file went; a
  // renamed, undeleted record names where it came from.
  TMyContaner& c = history.Version(version);
  for (const TMyFile* record : history.Files(c, all)) {
    const TMyFile& f = *record;
    // The change kind is printed twice, as its number and then as its word, e.g. "3 carried".
    out << DigestToHex(f.Digest) << "  rev " << f.Revision << "  link " << f.LinkVersion << "  "
        << static_cast<int>(f.ChangeKind) << " " << ChangeKindName(f.ChangeKind) << "  "
        << names.Shown(f.FileName());
    if (f.Renamed)
      out << (f.Deleted ? "  (renamed to \"" : "  (renamed from \"")
          << names.Shown(f.LinkedFileName) << "\")";
    else if (f.Deleted)
      out << "  (deleted)";
    out << "\n";
  }
}

}  // namespace

int RunLog(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-n");
  args.Flag("--oneline");
  args.Flag("--follow");  // what it does anyway
  args.Flag("--no-follow");
  DeclareChangeOptions(args, kLogShapes);
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  const TChangeOutput how = TakeChangeOptions(args, kLogShapes, TChangeShape::None);
  // -1 means no limit; -n 0 keeps no entries, so nothing prints.
  const int limit = args.Number("-n", -1);
  THistorySession history(RequireRepository(ctx));
  ReportProblems(ctx, history.Problems());
  const TCommandNames names(ctx.Dir, history.RootDir());
  const TVersionsAndNames words = VersionsAndNames(
      args, 0, names, [&](const std::string& name) { return history.Knows(name); });
  const std::vector<std::string> stored = names.Stored(words.Names);

  // The versions: all of them, or those that changed the named files.
  std::vector<TFileLogEntry> entries;
  // Without names, every version is listed with an empty step list. With names, FileLog gives only
  // the versions that touched them, following renames unless --no-follow is given.
  if (stored.empty()) {
    for (const std::int32_t v : history.VersionNumbers()) entries.push_back({v, {}});
  } else {
    entries = history.FileLog(stored, !args.Has("--no-follow"));
  }
  // The limit cuts the list after it is gathered, keeping its first entries in the order given.
  if (limit >= 0 && entries.size() > static_cast<std::size_t>(limit))
    entries.resize(static_cast<std::size_t>(limit));

  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  for (const TFileLogEntry& entry : entries) {
    const TVersionInfo info = history.Info(entry.Version);
    if (args.Has("--oneline")) {
      PrintOneLine(ctx.Out, info, style);
    } else {
      PrintHeader(ctx.Out, info, style);
      // Steps print only when names were given, since the all-versions entries carry none. They
      // also print only when no change shape is asked for, because the changes printed below then
      // cover them.
      if (!stored.empty() && how.Shape == TChangeShape::None)
        PrintSteps(ctx.Out, entry.Files, names);
    }
    if (how.Shape == TChangeShape::None) continue;
    // The changes of the followed files alone, under the names they had.
    std::vector<std::string> only;
    // Both the current and the old name of each step go into the filter, so a renamed file's
    // change is kept under either name. Without names, nullptr asks for every change of the
    // version.
    for (const TFileStep& s : entry.Files) {
      only.push_back(s.Name);
      if (!s.OldName.empty()) only.push_back(s.OldName);
    }
    const auto changes = history.Changes(entry.Version, stored.empty() ? nullptr : &only);
    PrintChanges(ctx.Out, changes, how, names, style);
    // The separating blank line is written only when some change was printed.
    if (!changes.empty()) ctx.Out << "\n";
  }
  return 0;
}

int RunShow(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--all");
  DeclareChangeOptions(args, kShowShapes);
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  const TChangeOutput how = TakeChangeOptions(args, kShowShapes, TChangeShape::Patch);
  // --all lists every record, as --raw does the changed ones.
  const bool raw = args.Has("--raw") || args.Has("--all");
  // --all alone keeps the default Patch shape and turns on raw. Combined with --stat,
  // --name-status or a patch flag without --raw, it is refused.
  if (args.Has("--all") && how.Shape != TChangeShape::Patch && !args.Has("--raw"))
    throw EUsage("--all goes with --raw: the records of the version");
  THistorySession history(RequireRepository(ctx));
  ReportProblems(ctx, history.Problems());
  const TCommandNames names(ctx.Dir, history.RootDir());
  const TVersionsAndNames words = VersionsAndNames(
      args, 1, names, [&](const std::string& name) { return history.Knows(name); });
  const std::int32_t newest = history.NewestVersion();
  // A newest version of 0 means nothing is committed. An explicit VERSION skips this check and is
  // left to history.Info.
  if (words.Versions.empty() && !newest) throw ENotFound("No version is committed yet");
  const std::int32_t version = words.Versions.empty() ? newest : words.Versions[0];
  const TVersionInfo info = history.Info(version);
  std::vector<TFileChange> changes;
  // Raw output prints records only, so the changes are not computed.
  if (!raw) {
    changes = history.Changes(version);
    if (!words.Names.empty()) changes = ChangesUnder(std::move(changes), names.Stored(words.Names));
  }
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  PrintHeader(ctx.Out, info, style);
  if (raw)
    PrintRecords(ctx.Out, history, version, args.Has("--all"), names);
  else
    PrintChanges(ctx.Out, changes, how, names, style);
  return 0;
}

int RunCat(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().size() != 2) throw EUsage("cat needs VERSION and NAME");
  // The version is parsed before the repository is opened, so a malformed VERSION fails first.
  const int version = ParseVersionArg(args.Positional()[0]);
  THistorySession history(RequireRepository(ctx));
  ReportProblems(ctx, history.Problems());
  const TCommandNames names(ctx.Dir, history.RootDir());
  const std::string name = names.Stored(args.Positional()[1]);
  TMyContaner& c = history.Version(version);
  // A missing record, a renamed-away one and a deleted one each raise ENotFound. The rename case
  // ends with the command for the new name, e.g. "pelto-cli cat 4 new.txt".
  TMyFile* f = c.Files.Find(name);
  const std::string shown = names.Shown(name);
  if (!f) throw ENotFound(Format("File '%s' not found in version %d", shown.c_str(), version));
  // Checked before plain Deleted, because a renamed-away record is also marked deleted; in the
  // other order its hint would never show.
  if (f->Deleted && f->Renamed)
    throw ENotFound(Format("File '%s' was renamed to '%s' in version %d: pelto-cli cat %d %s",
                           shown.c_str(), names.Shown(f->LinkedFileName).c_str(), version, version,
                           ShellWord(names.Shown(f->LinkedFileName)).c_str()));
  if (f->Deleted)
    throw ENotFound(Format("File '%s' is deleted in version %d", shown.c_str(), version));
  // Written as it is inflated: a large content is never held whole.
  history.ReadContent(*f, [&](std::string_view piece) {
    ctx.Out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  ctx.Out.flush();
  return 0;
}

namespace {

// -L FROM,TO (or FROM,+COUNT, or FROM, to the end): the lines to show,
// from 1, the last included.
std::pair<std::size_t, std::size_t> LineRange(const std::string& text, std::size_t count) {
  // Accepts only a whole, non-empty decimal: "" and "12a" both fail.
  auto number = [&](std::string_view t, std::size_t& out) {
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
  };
  const auto comma = text.find(',');
  std::size_t from = 0, to = count;
  // For example, "5" gives 5..5, "5,9" gives 5..9, "5,+3" gives 5..7 and "5," gives 5..count. "0",
  // "5,3" and "5,+0" are refused.
  bool ok = number(std::string_view(text).substr(0, comma), from) && from >= 1;
  if (ok && comma != std::string::npos && comma + 1 < text.size()) {
    std::string_view rest = std::string_view(text).substr(comma + 1);
    const bool relative = rest.starts_with('+');
    if (relative) rest.remove_prefix(1);
    std::size_t n = 0;
    ok = number(rest, n) && (relative ? n >= 1 : n >= from);
    to = relative ? from + n - 1 : n;
  } else if (comma == std::string::npos) {
    to = from;
  }
  if (!ok) throw EUsage(Format("-L takes FROM,TO (lines from 1), not '%s'", text.c_str()));
  // A start past the end is refused, while an end past it is clipped below: in a 10-line file,
  // "8,20" gives 8..10.
  if (from > count)
    throw ERefused(
        Format("-L %s: the file has %zu line%s", text.c_str(), count, count == 1 ? "" : "s"));
  return {from, std::min(to, count)};
}

}  // namespace

int RunAnnotate(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-L");
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  const auto& words = args.Positional();
  if (words.empty() || words.size() > 2) throw EUsage("annotate needs NAME and maybe VERSION");
  THistorySession history(RequireRepository(ctx));
  ReportProblems(ctx, history.Problems());
  const TCommandNames names(ctx.Dir, history.RootDir());
  const std::string name = names.Stored(words[0]);
  // An empty stored name is refused before any annotation is made.
  if (name.empty()) throw EUsage("annotate needs the name of a file");
  const std::int32_t newest = history.NewestVersion();
  if (words.size() < 2 && !newest) throw ENotFound("No version is committed yet");
  const std::int32_t version = words.size() > 1 ? ParseVersionArg(words[1]) : newest;
  const TAnnotation a = history.Annotate(name, version);
  // An empty file gives from 1 and to 0, so both loops below do nothing.
  std::size_t from = 1, to = a.Lines.size();
  if (args.Has("-L")) std::tie(from, to) = LineRange(args.Value("-L"), a.Lines.size());

  // Each version once: its author and date.
  std::map<std::int32_t, TVersionInfo> infos;
  std::size_t versionWidth = 1, authorWidth = 1;
  // The first pass fetches each version's info once and measures the widest version number and
  // author name. The second pass can then line up the columns; both widths start at 1.
  for (std::size_t i = from; i <= to; ++i) {
    const std::int32_t v = a.Lines[i - 1].Version;
    auto it = infos.find(v);
    if (it == infos.end()) it = infos.emplace(v, history.Info(v)).first;
    versionWidth = std::max(versionWidth, std::to_string(v).size());
    authorWidth = std::max(authorWidth, it->second.UserName.size());
  }
  // The line-number column is as wide as the last shown number: to = 120 gives 3.
  const int lineWidth = DecimalDigits(to);
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  for (std::size_t i = from; i <= to; ++i) {
    const TAnnotatedLine& line = a.Lines[i - 1];
    const TVersionInfo& info = infos.at(line.Version);
    std::string author = info.UserName;
    // Padding only ever lengthens the name, since authorWidth is the longest name among the shown
    // lines.
    author.resize(authorWidth, ' ');
    // "%*d" right-aligns the version in versionWidth, so 7 beside 12 prints as " 7".
    ctx.Out << style.Paint(Format("%*d", static_cast<int>(versionWidth), line.Version),
                           TStyle::kYellow)
            << " (" << author << " " << ShownDate(info.Date) << " " << Format("%*zu", lineWidth, i)
            << ") " << line.Text << "\n";
  }
  return 0;
}

}  // namespace pelto::cli
