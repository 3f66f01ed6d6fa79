#pragma once
// The current user's home folder.

#include <string>

namespace pelto::platform {

// $HOME when it is set and not empty, else the home folder of the user
// database; "/" when neither is known. No trailing '/' except for "/".
std::string HomeDirectory();

}  // namespace pelto::platform
