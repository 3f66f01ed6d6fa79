#pragma once
// Standard output through a pager (less and the like) and the terminal's
// width.

#include <string>

namespace pelto::platform {

// While it lives, standard output (descriptor 1) goes to `command`, run by
// /bin/sh with LESS=FRX and LV=-c unless those are set already (less then
// quits at once on a short text and passes colours). The destructor closes
// the pipe and waits until the pager ends: flush what was written before.
class Pager {
 public:
  explicit Pager(const std::string& command);
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

 private:
  int pid_ = -1;
};

// The width of the terminal on standard output, error or input, in
// columns; 0 when none of them is a terminal.
int TerminalColumns();

}  // namespace pelto::platform
