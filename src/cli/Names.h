#pragma once
// File names between the shell and the repository. Names on a command line
// are relative to the folder the command runs in (-C, else the current
// one), with '/' or '\' between folders, ".." allowed while the name stays
// inside the working copy; the repository stores them relative to the root
// with '\'. Human output shows them relative to that folder again, with '/'.
//
//   folder (root /w)   typed          stored        shown back
//   /w/src             f.cpp          src\f.cpp     f.cpp
//   /w/src             ../README      README        ../README
//   /w/src             .              src           .
//   /w                 src\f.cpp      src\f.cpp     src/f.cpp
//   /w/src             ../..          (refused: outside the working copy)

#include <string>
#include <string_view>
#include <vector>

namespace pelto::cli {

class TCommandNames {
 public:
  // `dir`: the folder the command runs in; `rootDir`: the working-copy
  // root, ending with '/'.
  TCommandNames(std::string_view dir, std::string rootDir);

  // The stored name of a typed name; empty for the root itself. Raises
  // EUsage for a name outside the working copy.
  std::string Stored(std::string_view typed) const;
  std::vector<std::string> Stored(const std::vector<std::string>& typed) const;
  // A stored name as the user sees it from the folder.
  std::string Shown(std::string_view stored) const;
  // A stored name relative to the root with '/': what patches and scripts
  // read.
  static std::string Slashed(std::string_view stored);

  const std::string& RootDir() const { return rootDir_; }

 private:
  std::string rootDir_;
  std::vector<std::string> baseParts_;  // the folder's components below the root
  std::string base_;                    // the folder, absolute, without a trailing '/'
};

// `text` as one word for a shell: as it is when it needs no quotes, else in
// single quotes.
std::string ShellWord(std::string_view text);

}  // namespace pelto::cli
