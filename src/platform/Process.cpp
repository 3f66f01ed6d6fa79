/*
 * Starts other programs with posix_spawn: a shell command waited for in the foreground, a detached
 * program, and ChildProcess, whose standard output is read through a pipe while the tail of its
 * standard error is kept. The local Spawn resets signal handling for the child and consumes the
 * file actions given to it. A ChildProcess is read with Read until it gives 0, then Wait drains
 * standard error and reaps. Stop, also run by the destructor, signals the child's group and reaps
 * it, leaving pid_ at -1 so later calls do nothing.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/Errors.h"
#include "platform/Files.h"

extern char** environ;

namespace pelto::platform {

namespace {

// Starts argv[0] (looked up in PATH) with `actions` for its descriptors and
// the given attribute flags beside these: signals we ignore or block must
// not stay ignored or blocked for it. Takes `actions` over.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions,
            short flags) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // setpgroup(0) makes the child lead a new group whose id is its pid, which kill(-pid_) in Stop
  // relies on.
  if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argCopy = argv;
  std::vector<char*> args;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    throw EPeltoError(Format("Cannot run \"%s\". %s", argv[0].c_str(), std::strerror(rc)));
  return pid;
}

}  // namespace

int RunShellCommand(const std::string& command, const std::vector<std::string>& args) {
  // sh -c 'COMMAND "$@"' COMMAND ARGS...: the command may hold options of
  // its own ("code --wait"), and the arguments reach it as they are.
  std::vector<std::string> words = {"sh", "-c", command + " \"$@\"", command};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
  if (rc != 0)
    throw EFileError(Format("Cannot start \"%s\". %s", command.c_str(), std::strerror(rc)));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      throw EFileError(Format("Cannot wait for \"%s\". %s", command.c_str(), std::strerror(errno)));
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) throw EPeltoError("No program to run");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // A session of its own keeps the program alive when our terminal goes.
  const pid_t pid = Spawn(argv, actions, POSIX_SPAWN_SETSID);

  // A detached thread reaps the child so it does not stay a zombie; the caller never waits for it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

int ProcessId() {
  return static_cast<int>(::getpid());
}

std::string ShellQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// ---- ChildProcess ------------------------------------------------------------

namespace {

// What is kept of a program's standard error.
constexpr std::size_t kErrorTail = 8192;

void KeepTail(std::string& kept, std::string_view more) {
  kept.append(more);
  // Example: 8000 kept plus 500 more make 8500; the first 308 go, leaving the last 8192.
  if (kept.size() > kErrorTail) kept.erase(0, kept.size() - kErrorTail);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) throw EPeltoError("No program to run");
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    throw EFileError(Format("Cannot run \"%s\". %s", argv[0].c_str(), std::strerror(errno)));
  out_ = UniqueFd(out[0]);
  const UniqueFd outWrite(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0)
    throw EFileError(Format("Cannot run \"%s\". %s", argv[0].c_str(), std::strerror(errno)));
  err_ = UniqueFd(err[0]);
  // The write ends live only in the constructor; dup2 onto 1 and 2 clears close-on-exec in the
  // child, which keeps those copies across exec while the O_CLOEXEC originals close there.
  const UniqueFd errWrite(err[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), 2);
  // A group of its own: the terminal's Ctrl-C is this program's to act on.
  const pid_t pid = Spawn(argv, actions, POSIX_SPAWN_SETPGROUP);
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  Stop();
}

std::size_t ChildProcess::Read(char* buffer, std::size_t size, const std::function<bool()>& stop) {
  while (out_) {
    pollfd fds[2] = {{out_.Get(), POLLIN, 0}, {err_.Get(), POLLIN, 0}};
    // Standard error is watched too, so a child blocked on a full error pipe gets drained rather
    // than this loop waiting forever for output; err_ is at index 1, so a count of 1 drops it once
    // closed.
    const int n = ::poll(fds, err_ ? 2 : 1, stop ? 100 : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(Format("Cannot read the output of a program. %s", std::strerror(errno)));
    }
    // `stop` is asked only after 100 ms with nothing to read.
    if (n == 0) {
      if (stop && stop()) {
        Stop();
        throw ECancelled();
      }
      continue;
    }
    if (err_ && fds[1].revents) DrainErrors(false);
    if (!fds[0].revents) continue;
    const ssize_t got = ::read(out_.Get(), buffer, size);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw EFileError(Format("Cannot read the output of a program. %s", std::strerror(errno)));
    }
    if (got == 0) {
      // With out_ closed, later calls skip the loop and return 0 at once.
      out_.Reset();
      return 0;
    }
    return static_cast<std::size_t>(got);
  }
  return 0;
}

void ChildProcess::DrainErrors(bool wait) {
  char buffer[4096];
  while (err_) {
    // Without wait, at most one chunk already there is read; with wait, reading goes on to end of
    // file.
    if (!wait) {
      pollfd fd{err_.Get(), POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) return;
    }
    const ssize_t got = ::read(err_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      err_.Reset();
      return;
    }
    KeepTail(errors_, std::string_view(buffer, static_cast<std::size_t>(got)));
    if (!wait) return;
  }
}

int ChildProcess::Wait() {
  char buffer[65536];
  // Unread output is discarded so the child cannot block on a full pipe before exiting.
  while (Read(buffer, sizeof buffer) > 0) {
  }
  DrainErrors(true);
  Reap();
  return status_;
}

void ChildProcess::Stop() noexcept {
  if (pid_ < 0) return;
  ::kill(-pid_, SIGTERM);
  // With the read end closed, the program's further writes fail instead of blocking.
  out_.Reset();
  // What it said before it went may explain why.
  try {
    // Caught because Stop is noexcept and keeping the text can throw.
    DrainErrors(false);
  } catch (...) {
  }
  err_.Reset();
  // A program that ignores the request is ended after a while.
  for (int i = 0; i < 200 && pid_ >= 0; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  Reap();
}

void ChildProcess::Reap() noexcept {
  if (pid_ < 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
}

std::string ChildProcess::ErrorOutput() const {
  std::string text = errors_;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

ProgramOutput RunProgram(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  ProgramOutput result;
  char buffer[65536];
  while (const std::size_t n = child.Read(buffer, sizeof buffer)) result.Out.append(buffer, n);
  result.ExitCode = child.Wait();
  result.Err = child.ErrorOutput();
  return result;
}

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> out;
  std::string data;
  try {
    data = ReadFile("/proc/self/cmdline");
  } catch (const EPeltoError&) {
    return out;
  }
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    // Each argument ends with a NUL, so "prog\0-v\0" gives {"prog", "-v"}: the final NUL moves
    // start to the end without adding an empty argument.
    if (end == std::string::npos) end = data.size();
    out.emplace_back(data, start, end - start);
    start = end + 1;
  }
  return out;
}

}  // namespace pelto::platform
