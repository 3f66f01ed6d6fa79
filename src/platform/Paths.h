#pragma once
// Host paths and repository names.
//
// A repository stores names relative to the working-copy root with '\' as
// the separator, whatever the host. Only this layer turns such a name into
// a host path, and it refuses every name that would lead outside the root.
// Host paths are absolute, use '/', and keep their case.

#include <optional>
#include <string>
#include <string_view>

namespace pelto::platform {

constexpr char kHostSeparator = '/';

// `path` with one trailing '/' ensured.
std::string WithTrailingSeparator(std::string path);

// `path` made absolute against the current directory and lexically
// normalised ("." and ".." folded), without a trailing '/' except for "/".
std::string AbsolutePath(std::string_view path);

// The folder that holds `dir` (which ends with '/'), with a trailing '/';
// empty when `dir` is the file system root.
std::string ParentDirectory(std::string_view dir);

// Whether a stored relative name stays inside the root: not empty, not
// absolute, no drive letter, no empty, "." or ".." component, whichever
// of '\' and '/' separates them.
bool IsSafeRelativeName(std::string_view name);

// Raises EUnsafeName when `name` is not safe.
void CheckRelativeName(std::string_view name);

// The host path of stored name `name` under `rootDir` (which ends with
// '/'). Raises EUnsafeName for an unsafe name.
std::string HostPath(std::string_view rootDir, std::string_view name);

// The host path of stored name `name` under `rootDir`, refused (EUnsafeName)
// when it is unsafe or when a folder on the way below the root is a
// symbolic link: repository content never leads outside the root through a
// link in the working copy.
std::string HostPathNoLinks(std::string_view rootDir, std::string_view name);

// Whether `path` itself is a symbolic link.
bool IsLink(const std::string& path);

// A host-relative path ("a/b.txt") in the stored form ("a\b.txt").
std::string StoredName(std::string_view hostRelative);

// The bare last component of a host or stored path.
std::string_view BaseName(std::string_view path);

std::string ExecutablePath();
// The folder of the executable, with a trailing '/'.
std::string ExecutableDirectory();
std::string CurrentDirectory();
// The folder for temporary files, with a trailing '/'.
std::string TempDirectory();
std::optional<std::string> GetEnv(const char* name);

// A folder of this user's own under the temporary directory, named after
// `name` (with the user id, since the temporary directory is shared), with
// a trailing '/'. Created with mode 0700 when missing; one that is a link
// or belongs to another user is refused.
std::string PrivateTempFolder(std::string_view name);

}  // namespace pelto::platform
