// Reading the committed versions: log, show, cat.

#include <cstdio>
#include <ostream>

#include "cli/Cli.h"
#include "cli/Verbs.h"
#include "engine/uPeltoEngine.h"
#include "store/Names.h"
#include "store/TextLines.h"
#include "store/uMyTime.h"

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

TMyContaner& VersionOrFail(TPelto_Engine& engine, int version) {
  TMyContaner* c = engine.Store->LoadedContainer(version);
  if (!c) throw EPeltoError(Format("Version %d not found", version));
  return *c;
}

}  // namespace

int RunLog(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("log takes no arguments");
  TPelto_Engine engine(ctx.Dir);
  engine.Load();
  auto& list = engine.Store->Containers;
  for (int i = list.Count() - 1; i >= 0; --i) {
    TMyContaner& c = *engine.Store->LoadedContainer(list[i].Version);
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
  TPelto_Engine engine(ctx.Dir);
  engine.Load();
  TMyContaner& c = VersionOrFail(engine, version);
  const bool all = args.Has("--all");
  for (const TMyFile& f : c.Files) {
    if (!all && f.LinkVersion != c.Version) continue;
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
  TPelto_Engine engine(ctx.Dir);
  engine.Load();
  TMyContaner& c = VersionOrFail(engine, version);
  TMyFile* f = c.Files.Find(name);
  if (!f) throw EPeltoError(Format("File '%s' not found in version %d", name.c_str(), version));
  if (f->Deleted)
    throw EPeltoError(Format("File '%s' is deleted in version %d", name.c_str(), version));
  if (!engine.ReadContent(*f, false))
    throw EPeltoError(
        Format("The content of '%s' in version %d is not stored (version %d is missing)",
               name.c_str(), version, f->LinkVersion));
  const std::string_view bytes = f->Content.Bytes();
  ctx.Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ctx.Out.flush();
  return 0;
}

}  // namespace pelto::cli
