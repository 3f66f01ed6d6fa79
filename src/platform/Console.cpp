/*
 * Tells whether a file descriptor refers to a terminal, through isatty.
 */
#include "platform/Console.h"

#include <unistd.h>

namespace pelto::platform {

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

}  // namespace pelto::platform
