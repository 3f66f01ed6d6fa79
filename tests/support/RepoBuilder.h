#pragma once
// Writes a repository's committed versions straight through the container
// layer, so that readers can be tested without the commit.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelto::test {

// One version: stored name -> content; nullopt marks a deletion. Names not
// listed are carried over from the version before.
using VersionFiles = std::map<std::string, std::optional<std::string>>;

// Writes .Pelto/Objects/1.dat ... N.dat and History.txt under `root`.
void WriteVersions(const std::string& root, const std::vector<VersionFiles>& versions);

}  // namespace pelto::test
