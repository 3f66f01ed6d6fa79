#pragma once
// Running other programs.

#include <string>
#include <string_view>
#include <vector>

namespace pelto::platform {

// Starts argv[0] (searched in PATH when it holds no '/') with the other
// arguments and returns at once: the program runs in its own session with
// its standard streams on /dev/null, and is reaped in the background when
// it ends, so that no zombie is left. Raises EPeltoError when the program
// cannot be started (not found, not executable). Returns its process id.
int SpawnDetached(const std::vector<std::string>& argv);

// This process's id.
int ProcessId();

// `word` as one word for sh: single-quoted, each ' written as '\''.
std::string ShellQuote(std::string_view word);

// The arguments this process was started with, program name first.
std::vector<std::string> ProcessArguments();

}  // namespace pelto::platform
