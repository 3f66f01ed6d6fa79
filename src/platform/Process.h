#pragma once
// Running other programs.

#include <map>
#include <string>
#include <vector>

namespace pelto::platform {

struct ProcessResult {
  int ExitCode = -1;  // 128 + signal number when a signal ended it
  std::string Out;
  std::string Err;
  double WallSeconds = 0;
  double CpuSeconds = 0;  // user + system
  long PeakMemoryKb = 0;  // the largest resident set the process had
  // Bytes the process passed through read and write calls (files, pipes;
  // not what it read through a mapping), when the host counts them.
  unsigned long long ReadBytes = 0;
  unsigned long long WrittenBytes = 0;
};

// Runs argv[0] (searched in PATH) with `input` on its standard input, waits
// for it and collects both outputs. `env` entries are set on top of the
// current environment; an empty value removes a variable.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::map<std::string, std::string>& env = {},
                         const std::string& workingDir = {});

// Starts argv[0] (searched in PATH when it holds no '/') with the other
// arguments and returns at once: the program runs in its own session with
// its standard streams on /dev/null, and is reaped in the background when
// it ends, so that no zombie is left. Raises EPeltoError when the program
// cannot be started (not found, not executable).
void SpawnDetached(const std::vector<std::string>& argv);

// The arguments this process was started with, program name first.
std::vector<std::string> ProcessArguments();

}  // namespace pelto::platform
