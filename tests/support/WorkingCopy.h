#pragma once
// A scratch working copy driven through the real pelto-cli, with its status
// read as porcelain lines.

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace pelto::test {

using Lines = std::vector<std::string>;

class WorkingCopy : public TempDir {
 public:
  // Runs pelto-cli -C <root> ARGS and expects success.
  CliResult Ok(const std::vector<std::string>& args, const std::string& input = {}) const;
  // Runs and expects failure with exit status `code` (1 failed, 2 wrong
  // usage); returns stderr without the "pelto-cli: " prefix and the line
  // end.
  std::string Fails(const std::vector<std::string>& args, int code = 1) const;
  // `status --porcelain` as lines, with TABs shown as " | ".
  Lines Status(bool amend = false) const;
  // Commits what is staged (after add -A when `all`).
  void CommitAll(const std::string& comment) const;
};

}  // namespace pelto::test
