// Starting out: init, root, config.

#include <algorithm>
#include <ostream>

#include "cli/Cli.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDirs.h"
#include "settings/SettingsPaths.h"
#include "settings/uOptions.h"
#include "workspace/Text.h"

namespace pelto::cli {

int RunInit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().size() > 1) throw EUsage("init takes one FOLDER at most");
  std::string dir = ctx.Dir;
  if (!args.Positional().empty()) {
    const std::string& given = args.Positional()[0];
    dir = !given.empty() && given[0] == '/' ? given : ctx.Dir + "/" + given;
  }
  const std::string where =
      platform::WithTrailingSeparator(platform::AbsolutePath(dir)) + ".Pelto/";
  if (!InitRepository(dir)) {
    ctx.Out << "A Pelto repository is already in " << where << "\n";
    return 0;
  }
  ctx.Out << "Started an empty Pelto repository in " << where << "\n";
  return 0;
}

int RunRoot(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("root takes no arguments");
  std::string root = RequireRepository(ctx);
  if (root.size() > 1) root.pop_back();  // the folder as the shell writes it
  ctx.Out << root << "\n";
  return 0;
}

namespace {

// The options the verb reads and sets, by the keys of Options.json.
struct OptionKey {
  const char* Name;
  const char* Alias;            // as git spells it, where it has one
  std::string TOptions::*Text;  // none for ComparerType
};

const OptionKey kKeys[] = {
    {"UserName", "user.name", &TOptions::UserName},
    {"EMail", "user.email", &TOptions::EMail},
    {"ComparerType", nullptr, nullptr},
    {"ComparerFileName", nullptr, &TOptions::ComparerFileName},
    {"ComparerParams", nullptr, &TOptions::ComparerParams},
};

const OptionKey& FindKey(std::string_view typed) {
  std::vector<std::string> names;
  for (const OptionKey& k : kKeys) {
    if (SameText(typed, k.Name) || (k.Alias && SameText(typed, k.Alias))) return k;
    names.emplace_back(k.Name);
  }
  throw EUsage(
      Format("unknown option '%.*s'%s; the options are UserName, EMail, ComparerType, "
             "ComparerFileName and ComparerParams",
             static_cast<int>(typed.size()), typed.data(), DidYouMean(typed, names).c_str()));
}

std::string Get(const TOptions& o, const OptionKey& k) {
  return k.Text ? o.*k.Text : std::to_string(o.ComparerType);
}

// A comparer type by its number or its name ("Beyond Compare 4", any case).
std::uint8_t ComparerTypeArg(std::string_view value) {
  for (int t = 0; t < kComparerTypeCount; ++t)
    if (value == std::to_string(t) || SameText(value, ComparerTypeName(t)))
      return static_cast<std::uint8_t>(t);
  std::string names;
  for (int t = 0; t < kComparerTypeCount; ++t)
    names += Format("%s%d (%s)", t ? ", " : "", t, ComparerTypeName(t).c_str());
  throw EUsage(Format("ComparerType takes %s, not '%.*s'", names.c_str(),
                      static_cast<int>(value.size()), value.data()));
}

TOptions ReadOptions() {
  TOptions options;
  try {
    LoadOptions(options);
  } catch (const EPeltoError& e) {
    throw EDamaged(Format("%s cannot be read: %s", OptionsFilePath().c_str(), e.what()));
  }
  return options;
}

// An Options.json in the per-user settings folder that is not the one read
// (PELTO_SETTINGS_DIR is set, or the program runs from a portable folder,
// which holds the options): the user likely put it there meaning it to
// count.
void NoteUnusedOptionsFile(Context& ctx) {
  const EnvLookup process = ProcessEnvironment();
  const EnvLookup withoutOverride = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "PELTO_SETTINGS_DIR") return std::nullopt;
    return process(name);
  };
  const std::string perUser =
      ResolveSettingsLocation({}, false, withoutOverride, platform::HomeDirectory()).ConfigDir +
      "Options.json";
  const std::string used = OptionsFilePath();
  if (perUser == used || !platform::FileExists(perUser)) return;
  ctx.Err << "note: " << perUser << " is not read: the options are in " << used
          << (process("PELTO_SETTINGS_DIR") ? " (PELTO_SETTINGS_DIR)"
                                            : " (beside the program, in a portable folder)")
          << "\n";
}

}  // namespace

int RunConfig(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--list");
  args.Flag("--path");
  args.Option("--unset");
  // KEY VALUE takes the value as it is, even one that starts with '-'
  // (comparer parameters often do).
  const bool keyValue = ctx.Args.size() == 2 && !ctx.Args[0].starts_with("-");
  if (!keyValue) args.Parse();
  const auto& pos = keyValue ? ctx.Args : args.Positional();
  const int modes = args.Has("--list") + args.Has("--path") + args.Has("--unset");
  if (modes > 1 || (modes == 1 && !pos.empty()) || pos.size() > 2)
    throw EUsage("config takes KEY [VALUE], or one of --list, --path and --unset KEY");

  NoteUnusedOptionsFile(ctx);
  if (args.Has("--path")) {
    ctx.Out << OptionsFilePath() << "\n";
    return 0;
  }
  if (pos.empty() && !args.Has("--unset")) {
    const TOptions options = ReadOptions();
    for (const OptionKey& k : kKeys) ctx.Out << k.Name << "=" << Get(options, k) << "\n";
    return 0;
  }
  const OptionKey& key = FindKey(args.Has("--unset") ? args.Value("--unset") : pos[0]);
  const TOptions options = ReadOptions();
  if (pos.size() == 1) {
    ctx.Out << Get(options, key) << "\n";
    return 0;
  }
  // Set, or back to the default: written as the options window writes it,
  // and only when something changes.
  TOptions changed;
  options.AssignTo(changed);
  const std::string value = args.Has("--unset") ? std::string() : pos[1];
  if (key.Text)
    changed.*key.Text = value;
  else
    changed.ComparerType = args.Has("--unset") ? std::uint8_t{ctInternal} : ComparerTypeArg(value);
  if (!changed.Equals(options)) SaveOptions(changed);
  return 0;
}

}  // namespace pelto::cli
