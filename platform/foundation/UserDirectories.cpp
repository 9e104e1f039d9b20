/*
 * Finds the home folder from the environment or the password database, and the desktop folder from
 * the user's user-dirs.dirs file. The desktop lookup resolves home first, since the config path,
 * the "$HOME" prefix and the fallback all build on it.
 */
#include "foundation/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace foundation {

namespace {

// The folder of one `XDG_..._DIR="..."` line: "$HOME/..." or an absolute path, as the file allows.
std::optional<std::string> folderOf(const std::string& line, const std::string& key,
                                    const std::string& home) {
    // Comment lines drop out here, as their first non-blank character cannot match the key.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + key.size());
    // Requiring "=" next keeps a longer name that merely starts with the key from matching.
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    const std::size_t end = line.find('"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    std::string value = line.substr(i + 1, end - i - 1);
    // Escapes are not decoded, so a value containing one is rejected rather than misread.
    if (value.find('\\') != std::string::npos) return std::nullopt;
    if (value == "$HOME") return home;
    // Drops the five characters of "$HOME" and keeps the slash: "$HOME/Desk" with home "/home/u"
    // gives "/home/u/Desk".
    if (value.rfind("$HOME/", 0) == 0) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    return std::nullopt;
}

}  // namespace

std::string UserDirectories::home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::string UserDirectories::desktop() {
    const std::string homeFolder = home();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, just like an unset one.
    const std::string config = configHome && configHome[0] == '/' ? configHome : homeFolder + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::optional<std::string> folder;
    while (std::getline(file, line)) {
        // The last valid line wins, and a malformed later one leaves the earlier result in place.
        // A file that can't be opened yields no lines and so the fallback.
        if (auto named = folderOf(line, "XDG_DESKTOP_DIR", homeFolder)) folder = named;
    }
    return folder ? *folder : homeFolder + "/Desktop";
}

}  // namespace foundation
