#pragma once
// Running a program to its end and collecting what it printed: the tests
// run pelto-cli and shell tools this way, the benchmarks pelto-cli and its
// peers. The program itself never waits for another one (it only starts
// comparers, platform::SpawnDetached), so this lives beside the tests.

#include <map>
#include <string>
#include <vector>

namespace pelto::test {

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
// current environment; an empty value removes a variable. Raises
// EPeltoError when the program cannot be started.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::map<std::string, std::string>& env = {},
                         const std::string& workingDir = {});

}  // namespace pelto::test
