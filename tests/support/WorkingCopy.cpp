/*
 * Drives pelto-cli against this TempDir's folder through RunCliIn, so each command gets -C with
 * the folder's path. Ok and Fails record a gtest failure on an unexpected exit code without
 * stopping the test, and still return what they got. Status and CommitAll are built on Ok.
 */
#include "support/WorkingCopy.h"

#include <gtest/gtest.h>

namespace pelto::test {

CliResult WorkingCopy::Ok(const std::vector<std::string>& args, const std::string& input) const {
  CliResult r = RunCliIn(Path(), args, input);
  EXPECT_EQ(r.Code, 0) << (args.empty() ? "" : args[0]) << ": " << r.Err;
  return r;
}

std::string WorkingCopy::Fails(const std::vector<std::string>& args, int code) const {
  CliResult r = RunCliIn(Path(), args);
  EXPECT_EQ(r.Code, code) << (args.empty() ? "" : args[0]) << ": " << r.Out << r.Err;
  std::string err = r.Err;
  // 11 is the length of "pelto-cli: ", and trailing newlines are all removed, so "pelto-cli: No
  // such file\n" gives "No such file".
  if (err.rfind("pelto-cli: ", 0) == 0) err = err.substr(11);
  while (!err.empty() && err.back() == '\n') err.pop_back();
  return err;
}

Lines WorkingCopy::Status(bool amend) const {
  std::vector<std::string> args{"status", "--porcelain"};
  if (amend) args.push_back("--amend");
  const CliResult r = Ok(args);
  Lines lines;
  std::string line;
  for (char c : r.Out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c == '\t') {
      line += " | ";
    } else {
      line += c;
    }
  }
  return lines;
}

void WorkingCopy::CommitAll(const std::string& comment) const {
  Ok({"add", "-A"});
  Ok({"commit", "-m", comment});
}

}  // namespace pelto::test
