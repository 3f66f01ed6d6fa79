#pragma once
// The terminal the program runs in.

namespace pelto::platform {

// Whether file descriptor `fd` (0 stdin, 1 stdout, 2 stderr) is a terminal.
bool IsTerminal(int fd);

}  // namespace pelto::platform
