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

// Runs `command` through /bin/sh with `args` after it (as "$@"), on this
// process's terminal and standard streams, and waits for it: what an
// editor the user names ($VISUAL, $EDITOR) needs. Returns its exit status
// (128 + the signal when a signal ended it). Raises EPeltoError when the
// shell cannot be started.
int RunShellCommand(const std::string& command, const std::vector<std::string>& args);

// This process's id.
int ProcessId();

// `word` as one word for sh: single-quoted, each ' written as '\''.
std::string ShellQuote(std::string_view word);

// The arguments this process was started with, program name first.
std::vector<std::string> ProcessArguments();

}  // namespace pelto::platform
