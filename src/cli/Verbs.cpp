#include "cli/Verbs.h"

namespace pelto::cli {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"log", "log", "list the committed versions, newest first",
       "Shows each version's number, date (local time), author, e-mail and comment.", RunLog},
      {"show", "show VERSION [--all]", "list the records of a version",
       "Lists the records that VERSION changed, or every record with --all: digest,\n"
       "revision, link version, change kind, name and rename or delete marks.",
       RunShow},
      {"cat", "cat VERSION NAME", "write a stored file to standard output",
       "Writes the content of NAME as VERSION holds it, byte for byte. NAME is relative\n"
       "to the working-copy root, with '/' or '\\' between folders.",
       RunCat},
  };
  return verbs;
}

}  // namespace pelto::cli
