/*
 * Starts a program with posix_spawnp on three close-on-exec pipes, feeds its standard input and
 * drains its standard output and error in one poll loop, then reaps it and fills a ProcessResult.
 * The child's environment is rebuilt from this process's own with the caller's entries laid over
 * it. The argument and environment arrays point into local string copies that live until the spawn
 * returns. Once both outputs have closed, the child is waited for without being reaped so that its
 * /proc I/O counters can still be read; only then is it reaped with wait4, which also yields its
 * CPU time and peak resident memory.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Fd.h"
#include "platform/Files.h"

// The null-terminated environment array of this process, which Environment copies before laying
// the caller's entries over it.
extern char** environ;

namespace pelto::test {

namespace {

struct Pipe {
  platform::UniqueFd Read, Write;
};

Pipe MakePipe(const std::string& program) {
  int fds[2];
  // O_CLOEXEC keeps these ends from passing into the child through exec; the dup2 actions give the
  // child its own copies on 0, 1 and 2, and dup2 does not carry the flag over.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw EPeltoError(Format("Cannot run \"%s\". %s", program.c_str(), std::strerror(errno)));
  return {platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

// The environment of this process with `env` laid over it, as NAME=value.
std::vector<std::string> Environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> vars;
  // Entries without '=' are skipped, and a later entry with the same name overwrites an earlier
  // one.
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    // An empty value removes the name, so a variable cannot be set to the empty string this way;
    // for example, {"TZ", ""} drops TZ from the child's environment.
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> out;
  // The map yields the variables sorted by name, so the child's environment is in name order.
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// rchar and wchar of /proc/<pid>/io.
void ReadIoCounters(pid_t pid, ProcessResult& result) {
  std::string io;
  try {
    // When the file cannot be read, both counters keep their default of 0.
    io = platform::ReadFile("/proc/" + std::to_string(pid) + "/io");
  } catch (const EPeltoError&) {
    return;
  }
  // Parses the decimal number after the first occurrence of the label, so "rchar: 4096\n" gives
  // 4096; an absent label gives 0.
  auto field = [&](const char* name) -> unsigned long long {
    const auto at = io.find(name);
    return at == std::string::npos ? 0
                                   : std::strtoull(io.c_str() + at + std::strlen(name), nullptr, 10);
  };
  result.ReadBytes = field("rchar: ");
  result.WrittenBytes = field("wchar: ");
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::map<std::string, std::string>& env,
                         const std::string& workingDir) {
  // This check comes before any pipe is made, so an empty argv opens nothing.
  if (argv.empty()) throw EPeltoError("No program to run");
  Pipe in = MakePipe(argv[0]), out = MakePipe(argv[0]), err = MakePipe(argv[0]);

  std::vector<std::string> envStrings = Environment(env);
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv is const, and posix_spawnp wants char*, so the strings are copied; argCopy and envStrings
  // must outlive the spawn call.
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.Read.Get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out.Write.Get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.Write.Get(), 2);
  // The change of folder is queued as a spawn action, so it happens in the child only, and this
  // process's own folder stays the same.
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  pid_t pid = 0;
  // Timing starts just before the spawn, so WallSeconds covers start-up, the I/O loop and both
  // waits.
  const auto started = std::chrono::steady_clock::now();
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are the child's now.
  in.Read.Reset();
  // Dropping this process's copies of the write ends matters for the loop: read returns 0 only
  // once every writer, the child included, has closed them.
  out.Write.Reset();
  err.Write.Reset();
  // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
  if (rc != 0)
    throw EPeltoError(Format("Cannot run \"%s\". %s", argv[0].c_str(), std::strerror(rc)));

  ProcessResult result;
  size_t written = 0;
  // With no input, stdin is closed at once, so the child sees end of file. Otherwise non-blocking
  // writes let one poll loop serve stdin and both outputs, so a full pipe cannot stall it.
  if (input.empty())
    in.Write.Reset();
  else
    ::fcntl(in.Write.Get(), F_SETFL, O_NONBLOCK);
  char buf[65536];
  // The loop ends when both outputs are closed; stdin may still be open then, and it is closed
  // after the loop.
  while (out.Read || err.Read) {
    pollfd fds[3];
    int n = 0;
    if (out.Read) fds[n++] = {out.Read.Get(), POLLIN, 0};
    if (err.Read) fds[n++] = {err.Read.Get(), POLLIN, 0};
    if (in.Write) fds[n++] = {in.Write.Get(), POLLOUT, 0};
    // The timeout is infinite, so only pipe readiness wakes the loop; a poll failure other than
    // EINTR leaves the loop.
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in.Write.Get()) {
        const ssize_t w = ::write(in.Write.Get(), input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A write error other than EAGAIN, such as EPIPE once the child has closed its stdin,
        // counts the rest as written, so the pipe is closed and POLLOUT is no longer asked for.
        if (w < 0 && errno != EAGAIN) written = input.size();
        // For example, 100000 bytes taken as 65536 and then 34464 leave written at 100000, and the
        // pipe is closed, which gives the child end of file.
        if (written >= input.size()) in.Write.Reset();
        continue;
      }
      const bool isOut = fds[i].fd == out.Read.Get();
      // A read of 0 is end of file, and any error but EINTR also ends that output.
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0)
        (isOut ? result.Out : result.Err).append(buf, static_cast<size_t>(r));
      else if (r == 0 || errno != EINTR)
        (isOut ? out.Read : err.Read).Reset();
    }
  }
  in.Write.Reset();
  // Its I/O counters, read while it is a zombie: ended but not yet reaped.
  siginfo_t ended{};
  // WNOWAIT leaves the child a zombie, so /proc/<pid>/io still exists for ReadIoCounters; the wait
  // is retried on EINTR.
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ReadIoCounters(pid, result);
  int status = 0;
  rusage usage{};
  // This second wait reaps the child and fills usage with the child's own resource usage.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.WallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Seconds and microseconds are summed separately: 1 s 600000 us plus 0 s 500000 us gives 1 + 1.1
  // = 2.1.
  result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.PeakMemoryKb = usage.ru_maxrss;
  // This follows the shell's convention, so a child ended by SIGKILL (9) reports 137.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace pelto::test
