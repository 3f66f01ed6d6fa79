// pelto-cli [-C DIR] [--color=WHEN] [--no-pager] VERB [ARGS...]

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Pager.h"

#ifndef PELTO_VERSION
#define PELTO_VERSION "unknown"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PELTO_LEAK_CHECKED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PELTO_LEAK_CHECKED
#endif
#endif

namespace {

using namespace pelto;
using namespace pelto::cli;

void PrintHelp(std::ostream& out) {
  out << "usage: pelto-cli [-C DIR] [--color=WHEN] [--no-pager] VERB [ARGS...]\n"
         "       pelto-cli --version | help [VERB]\n\n"
         "Runs Pelto's repository engine on the working copy that holds DIR (default:\n"
         "the current folder). Names are relative to that folder, with '/' or '\\'.\n"
         "Exit status: 0 done, 1 failed, 2 wrong usage.\n\nverbs:\n";
  for (const Verb& v : Verbs()) {
    std::string name = v.Name;
    name.resize(16, ' ');
    out << "  " << name << v.Summary << "\n";
  }
  out << "\n'pelto-cli help VERB' (or 'pelto-cli VERB --help') describes one verb.\n";
}

void PrintVerbHelp(std::ostream& out, const Verb& v) {
  out << "usage: pelto-cli [-C DIR] " << v.Usage << "\n\n" << v.Help << "\n";
}

std::vector<std::string> VerbNames() {
  std::vector<std::string> names;
  for (const Verb& v : Verbs()) names.emplace_back(v.Name);
  return names;
}

// The verbs git users reach for under git's names.
const char* GitWord(std::string_view name) {
  static const std::pair<const char*, const char*> words[] = {
      {"restore", "revert"}, {"checkout", "revert"}, {"blame", "annotate"}, {"remove", "rm"},
      {"move", "mv"},        {"rename", "mv"},       {"unstage", "reset"},  {"stage", "add"},
  };
  for (const auto& [git, ours] : words)
    if (name == git && FindVerb(ours)) return ours;
  return nullptr;
}

const Verb& VerbNamed(const std::string& name) {
  if (const Verb* v = FindVerb(name)) return *v;
  const char* ours = GitWord(name);
  throw EUsage(Format("unknown verb '%s'%s; 'pelto-cli help' lists them", name.c_str(),
                      ours ? Format(" (did you mean '%s'?)", ours).c_str()
                           : DidYouMean(name, VerbNames()).c_str()));
}

int Main(const std::vector<std::string>& args, std::unique_ptr<Context>& ctx) {
  std::string dir = ".";
  bool dirGiven = false;
  TColorWhen color = TColorWhen::Auto;
  bool pager = true;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-C") {
      if (i + 1 >= args.size()) throw EUsage("option -C needs a folder");
      dir = args[++i];
      dirGiven = true;
    } else if (a == "--help" || a == "-h") {
      PrintHelp(std::cout);
      return 0;
    } else if (a == "--version") {
      std::cout << "pelto-cli " << PELTO_VERSION << "\n";
      return 0;
    } else if (a == "--color" || a.starts_with("--color=")) {
      color = ParseColorWhen(a.size() > 8 ? std::string_view(a).substr(8) : std::string_view());
    } else if (a == "--no-pager") {
      pager = false;
    } else if (!a.empty() && a[0] == '-') {
      throw EUsage(
          Format("unknown option %s%s", a.c_str(),
                 DidYouMean(a, {"-C", "--help", "--version", "--color", "--no-pager"}).c_str()));
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    PrintHelp(std::cerr);
    return 2;
  }
  const std::string verbName = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  if (verbName == "help") {
    if (rest.empty()) {
      PrintHelp(std::cout);
    } else if (rest.size() == 1) {
      PrintVerbHelp(std::cout, VerbNamed(rest[0]));
    } else {
      throw EUsage("help takes one VERB at most");
    }
    return 0;
  }
  const Verb& v = VerbNamed(verbName);
  for (const auto& a : rest) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      PrintVerbHelp(std::cout, v);
      return 0;
    }
  }
  if (dirGiven && !platform::DirectoryExists(dir))
    throw ENotFound(Format("cannot use -C '%s': %s", dir.c_str(),
                           platform::PathExists(dir) ? "not a folder" : "no such folder"));
  LoadProgramSettings();
  ctx = std::make_unique<Context>(dir, rest, std::cout, std::cerr);
  ctx->StdoutIsTerminal = platform::IsTerminal(1);
  ctx->StderrIsTerminal = platform::IsTerminal(2);
  ctx->StdinIsTerminal = platform::IsTerminal(0);
  ctx->ColorWhen = color;
  ctx->UsePager = pager;
  try {
    return v.Run(*ctx);
  } catch (const EUsage& e) {
    // The verb's own help names what it takes.
    throw EUsage(Format("%s (see 'pelto-cli help %s')", e.what(), v.Name));
  }
}

// Lets the pager go (it shows what was written and waits for its user)
// before anything else reaches the terminal. The rest of the context, with
// the verb's workspace, is left to the end of the process: freeing a scan's
// rows one by one takes longer than printing them (tens of milliseconds for
// a moved folder of 40,000 files), and the system takes the memory back at
// once. Nothing it holds needs closing: every write is finished when the
// verb returns, and the lock is held only while the repository is read or
// written. Builds that check for leaks take it apart as before.
void FinishOutput(std::unique_ptr<Context>& ctx) {
  std::cout.flush();
  if (!ctx) return;
  ctx->Pager.reset();
#ifdef PELTO_LEAK_CHECKED
  ctx.reset();
#else
  (void)ctx.release();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::unique_ptr<Context> ctx;
  try {
    const int code = Main(std::vector<std::string>(argv + 1, argv + argc), ctx);
    FinishOutput(ctx);
    return code;
  } catch (const std::exception& e) {
    FinishOutput(ctx);
    std::string message = e.what();
    // A damaged status cache has a repair of its own.
    if (message.find("/.Pelto/Cache.dat\"") != std::string::npos)
      message += " ('pelto-cli rebuild-cache' repairs it)";
    std::cerr << "pelto-cli: " << message << std::endl;
    return dynamic_cast<const EUsage*>(&e) ? 2 : 1;
  }
}
