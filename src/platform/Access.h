#pragma once
// Access rights of files and folders, as the current user has them.

#include <string>

namespace pelto::platform {

// Whether the current user may create files in folder `dir` (false when it
// does not exist).
bool IsDirectoryWritable(const std::string& dir);

// Adds execute permission wherever the file grants read permission, as
// chmod +x does under a usual umask. Raises EFileError.
void SetExecutable(const std::string& path);
// Whether the current user may execute the file.
bool IsExecutable(const std::string& path);

}  // namespace pelto::platform
