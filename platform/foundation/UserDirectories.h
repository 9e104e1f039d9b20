#pragma once

#include <string>

namespace foundation {

// The user's folders as the desktop names them.
class UserDirectories {
public:
    // $HOME, else the password database's home folder.
    static std::string home();
    // The desktop folder that XDG_DESKTOP_DIR of user-dirs.dirs (in $XDG_CONFIG_HOME, ~/.config
    // otherwise) names, else ~/Desktop.
    static std::string desktop();
};

}  // namespace foundation
