/*
 * Runs a pager through /bin/sh and sends this process's descriptor 1 into a pipe the pager reads,
 * for as long as a Pager lives. The shell is spawned with the pipe's read end as its standard
 * input before descriptor 1 is moved onto the write end, so the pager still writes to the original
 * output. The destructor gives descriptor 1 to /dev/null and waits for the pager. TerminalColumns
 * asks descriptors 1, 2 and 0 in turn.
 */
#include "platform/Pager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/Fd.h"

extern char** environ;

namespace pelto::platform {

Pager::Pager(const std::string& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw EFileError(Format("Cannot start the pager. %s", std::strerror(errno)));
  const UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // Appended only when unset, so a user's own value wins.
  if (!std::getenv("LESS")) env.emplace_back("LESS=FRX");
  if (!std::getenv("LV")) env.emplace_back("LV=-c");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string sh = "sh", dashC = "-c", cmd = command;
  char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on descriptor 0 in the child, so the shell keeps its input across
  // exec.
  posix_spawn_file_actions_adddup2(&actions, readEnd.Get(), 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    throw EFileError(
        Format("Cannot start the pager \"%s\". %s", command.c_str(), std::strerror(rc)));
  pid_ = pid;
  ::dup2(writeEnd.Get(), 1);
}

Pager::~Pager() {
  // The pager sees the end of its input once descriptor 1 lets go of the pipe.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 1);
    ::close(null);
  } else {
    ::close(1);
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

int TerminalColumns() {
  for (int fd : {1, 2, 0}) {
    winsize size{};
    if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return 0;
}

}  // namespace pelto::platform
