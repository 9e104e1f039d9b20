#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/NSError.h"

namespace foundation {

class NSURL;

inline constexpr const char* NSURLIsDirectoryKey = "NSURLIsDirectoryKey";
inline constexpr const char* NSURLIsRegularFileKey = "NSURLIsRegularFileKey";
inline constexpr const char* NSURLIsSymbolicLinkKey = "NSURLIsSymbolicLinkKey";
// Linux has no alias files: a symbolic link stands for one.
inline constexpr const char* NSURLIsAliasFileKey = "NSURLIsAliasFileKey";

// A file's properties for the keys asked for, read with lstat, so a symbolic link describes itself
// rather than its target. A key that was not asked for, or is unknown, stays empty.
struct URLResourceValues {
    std::optional<bool> isDirectory;
    std::optional<bool> isRegularFile;
    std::optional<bool> isSymbolicLink;
    std::optional<bool> isAliasFile;

    // Nullopt with an error of the Cocoa domain when the URL is no file URL or the file cannot be read.
    static std::optional<URLResourceValues> read(const NSURL& url, const std::set<std::string>& keys,
                                                 std::shared_ptr<NSError>* error);
};

// The Cocoa-domain error for a file that failed with `errnoValue`: no such file (260), no permission
// (257), anything else (256), each with a readable description naming the file.
std::shared_ptr<NSError> fileReadError(const std::string& path, int errnoValue);

}  // namespace foundation
