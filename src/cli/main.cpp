// pelto-cli [-C DIR] VERB [ARGS...]

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Repository.h"
#include "platform/Console.h"

namespace {

using namespace pelto;
using namespace pelto::cli;

void PrintHelp(std::ostream& out) {
  out << "usage: pelto-cli [-C DIR] VERB [ARGS...]\n\n"
         "Runs Pelto's repository engine on the working copy that holds DIR\n"
         "(default: the current directory).\n\nverbs:\n";
  for (const Verb& v : Verbs()) {
    std::string name = v.Name;
    name.resize(16, ' ');
    out << "  " << name << v.Summary << "\n";
  }
  out << "\n'pelto-cli VERB --help' describes one verb.\n";
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dir = ".";
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "-C") {
      if (i + 1 >= args.size()) throw EUsage("option -C needs a folder");
      dir = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      PrintHelp(std::cout);
      return 0;
    } else if (!args[i].empty() && args[i][0] == '-') {
      throw EUsage(Format("unknown option %s", args[i].c_str()));
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    PrintHelp(std::cerr);
    return 1;
  }
  const std::string verbName = args[i++];
  for (const Verb& v : Verbs()) {
    if (verbName != v.Name) continue;
    std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
    for (const auto& a : rest) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        std::cout << "usage: pelto-cli [-C DIR] " << v.Usage << "\n\n" << v.Help << "\n";
        return 0;
      }
    }
    LoadProgramSettings();
    Context ctx{dir, rest, std::cout, std::cerr};
    ctx.StdoutIsTerminal = platform::IsTerminal(1);
    ctx.StderrIsTerminal = platform::IsTerminal(2);
    ctx.StdinIsTerminal = platform::IsTerminal(0);
    return v.Run(ctx);
  }
  throw EUsage(Format("unknown verb '%s' (see pelto-cli --help)", verbName.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::string message = e.what();
    // A damaged status cache has a repair of its own.
    if (message.find("/.Pelto/Cache.dat\"") != std::string::npos)
      message += " ('pelto-cli rebuild-cache' repairs it)";
    std::cerr << "pelto-cli: " << message << std::endl;
    return 1;
  }
}
