#pragma once
// Running other programs.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Fd.h"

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

// A program whose standard output this process reads while it runs, piece
// by piece (git fast-export, git rev-list). Its standard input is
// /dev/null; what it writes on standard error is kept (the last few
// kilobytes) for the message that explains a failure. It runs in a process
// group of its own, so that a Ctrl-C on the terminal reaches this program
// alone, which then stops it (or lets it finish). The object owns the
// process: destroying it stops the program if it still runs and reaps it,
// so that no zombie and no orphan is left, whatever path leads out.
class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH when it holds no '/'). Raises
  // EPeltoError "Cannot run ..." when it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Up to `size` bytes of its standard output into `buffer`, waiting until
  // some come; 0 once it closed its output. While it waits, `stop` (when
  // given) is asked every tenth of a second, and raises ECancelled when it
  // answers true; the program is then stopped. Raises EFileError when the
  // pipe cannot be read.
  std::size_t Read(char* buffer, std::size_t size, const std::function<bool()>& stop = {});
  // Reads its output to the end and waits for it to exit; its exit code
  // (128 + the signal's number when a signal ended it).
  int Wait();
  // Ends it early: SIGTERM to its group, its output let go, then reaped.
  void Stop() noexcept;
  // What it wrote on standard error (its end, when it wrote much), without
  // trailing line ends.
  std::string ErrorOutput() const;

 private:
  void DrainErrors(bool wait);
  void Reap() noexcept;
  int pid_ = -1;
  int status_ = -1;
  UniqueFd out_, err_;
  std::string errors_;
};

// Runs a program to its end, as ChildProcess does, and returns its exit
// code with its output (for short answers: counts, names).
struct ProgramOutput {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};
ProgramOutput RunProgram(const std::vector<std::string>& argv);

// The arguments this process was started with, program name first.
std::vector<std::string> ProcessArguments();

}  // namespace pelto::platform
