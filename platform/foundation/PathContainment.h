#pragma once

#include <string_view>

namespace foundation {

// Whether `path` is `folder` or lies inside it, by name: "/a/b" is within "/a", "/ab" is not, and
// everything is within "/". Both are expected in one normal form (absolute, no trailing slash).
constexpr bool isWithinFolder(std::string_view path, std::string_view folder) {
    if (folder == "/" || path == folder) return true;
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace foundation
