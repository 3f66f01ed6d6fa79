/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a pipe made once: the handler writes one byte,
 * TerminationRequests returns the read end to watch, and AcknowledgeTermination empties it.
 */
#include "platform/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace pelto::platform {

namespace {

int gPipe[2] = {-1, -1};

// Only async-signal-safe calls here: one byte into the pipe.
void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

int TerminationRequests() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both ends are non-blocking, so the handler never blocks on a full pipe and the drain loop
    // stops when it is empty; without a pipe no handler is installed and -1 is returned.
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
  });
  return gPipe[0];
}

void AcknowledgeTermination() {
  char buffer[64];
  while (gPipe[0] >= 0 && read(gPipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool WaitForTermination(int milliseconds) {
  pollfd fd{TerminationRequests(), POLLIN, 0};
  if (fd.fd < 0 || ::poll(&fd, 1, milliseconds) <= 0 || !(fd.revents & POLLIN)) return false;
  AcknowledgeTermination();
  return true;
}

}  // namespace pelto::platform
