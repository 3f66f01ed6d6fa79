// Reading the committed versions: log, show, cat.

#include <cstdio>
#include <ostream>

#include "cli/Cli.h"
#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "store/Names.h"
#include "store/TextLines.h"
#include "store/uMyFS.h"
#include "store/uMyTime.h"
#include "workspace/HistorySession.h"

namespace pelto::cli {

namespace {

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

std::string Date(const TMyContaner& c) {
  return FormatDateTime(FileTimeToLocalDateTime(c.Date));
}

// Version, date, author, e-mail and the comment indented below them.
void PrintHeader(std::ostream& out, const TMyContaner& c, const TStyle& style) {
  out << style.Paint("Version " + std::to_string(c.Version), TStyle::kYellow) << "\n"
      << "Date:    " << Date(c) << "\n"
      << "Author:  " << c.UserName << "\n"
      << "E-mail:  " << c.EMail << "\n\n";
  for (auto line : SplitLines(c.Comment)) out << "    " << line << "\n";
  out << "\n";
}

}  // namespace

int RunLog(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-n");
  args.Flag("--oneline");
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  if (!args.Positional().empty()) throw EUsage("log takes no arguments");
  const int limit = args.Number("-n", -1);
  THistorySession history(RequireRepository(ctx));
  const TStyle style(UseColor(ctx));
  std::vector<TMyContaner*> versions = history.Versions();
  if (limit >= 0 && versions.size() > static_cast<std::size_t>(limit))
    versions.resize(static_cast<std::size_t>(limit));
  StartPager(ctx);
  for (TMyContaner* version : versions) {
    const TMyContaner& c = *version;
    if (args.Has("--oneline")) {
      const auto lines = SplitLines(TrimControls(c.Comment));
      ctx.Out << style.Paint(std::to_string(c.Version), TStyle::kYellow) << "  " << Date(c) << "  "
              << (lines.empty() ? std::string_view() : lines[0]) << "\n";
      continue;
    }
    PrintHeader(ctx.Out, c, style);
  }
  return 0;
}

int RunShow(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--all");
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  if (args.Positional().size() > 1) throw EUsage("show takes one VERSION at most");
  const int version = args.Positional().empty() ? 0 : ParseVersionArg(args.Positional()[0]);
  THistorySession history(RequireRepository(ctx));
  const TCommandNames names(ctx.Dir, history.RootDir());
  TMyContaner* newest = history.Newest();
  if (!version && !newest) throw ENotFound("No version is committed yet");
  TMyContaner& c = version ? history.Version(version) : history.Version(newest->Version);
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  PrintHeader(ctx.Out, c, style);
  for (const TMyFile* record : history.Files(c, args.Has("--all"))) {
    const TMyFile& f = *record;
    ctx.Out << DigestToHex(f.Digest) << "  rev " << f.Revision << "  link " << f.LinkVersion << "  "
            << static_cast<int>(f.ChangeKind) << " " << ChangeKindName(f.ChangeKind) << "  "
            << names.Shown(f.FileName());
    if (f.Renamed)
      ctx.Out << (f.Deleted ? "  (renamed to \"" : "  (renamed from \"")
              << names.Shown(f.LinkedFileName) << "\")";
    else if (f.Deleted)
      ctx.Out << "  (deleted)";
    ctx.Out << "\n";
  }
  return 0;
}

int RunCat(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().size() != 2) throw EUsage("cat needs VERSION and NAME");
  const int version = ParseVersionArg(args.Positional()[0]);
  THistorySession history(RequireRepository(ctx));
  const TCommandNames names(ctx.Dir, history.RootDir());
  const std::string name = names.Stored(args.Positional()[1]);
  TMyContaner& c = history.Version(version);
  TMyFile* f = c.Files.Find(name);
  const std::string shown = names.Shown(name);
  if (!f) throw ENotFound(Format("File '%s' not found in version %d", shown.c_str(), version));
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

}  // namespace pelto::cli
