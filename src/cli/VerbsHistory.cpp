// Reading the committed versions: log, show, cat.

#include <cstdio>
#include <ostream>

#include "cli/Cli.h"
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

}  // namespace

int RunLog(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("log takes no arguments");
  THistorySession history(ctx.Dir);
  for (TMyContaner* version : history.Versions()) {
    const TMyContaner& c = *version;
    ctx.Out << "Version " << c.Version << "\n"
            << "Date:    " << FormatDateTime(FileTimeToLocalDateTime(c.Date)) << "\n"
            << "Author:  " << c.UserName << "\n"
            << "E-mail:  " << c.EMail << "\n\n";
    for (auto line : SplitLines(c.Comment)) ctx.Out << "    " << line << "\n";
    ctx.Out << "\n";
  }
  return 0;
}

int RunShow(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--all");
  args.Parse();
  if (args.Positional().size() != 1) throw EUsage("show needs one VERSION");
  const int version = ParseVersionArg(args.Positional()[0]);
  THistorySession history(ctx.Dir);
  TMyContaner& c = history.Version(version);
  for (const TMyFile* record : history.Files(c, args.Has("--all"))) {
    const TMyFile& f = *record;
    ctx.Out << DigestToHex(f.Digest) << "  rev " << f.Revision << "  link " << f.LinkVersion << "  "
            << static_cast<int>(f.ChangeKind) << " " << ChangeKindName(f.ChangeKind) << "  "
            << f.FileName();
    if (f.Renamed)
      ctx.Out << (f.Deleted ? "  (renamed to \"" : "  (renamed from \"") << f.LinkedFileName
              << "\")";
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
  const std::string name = StoredNameArg(args.Positional()[1]);
  THistorySession history(ctx.Dir);
  TMyContaner& c = history.Version(version);
  TMyFile* f = c.Files.Find(name);
  if (!f) throw ENotFound(Format("File '%s' not found in version %d", name.c_str(), version));
  if (f->Deleted)
    throw ENotFound(Format("File '%s' is deleted in version %d", name.c_str(), version));
  const std::string_view bytes = history.Content(*f);
  ctx.Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ctx.Out.flush();
  return 0;
}

}  // namespace pelto::cli
