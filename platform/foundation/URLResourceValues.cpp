/*
 * Reads a file's type with a single lstat call and turns any failure into a Cocoa-domain error.
 * Reading rejects URLs that are not file URLs first, then stats the path, then fills only the
 * fields whose keys were asked for. The error builder works from an errno value alone and touches
 * no file.
 */
#include "foundation/URLResourceValues.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "foundation/NSURL.h"

namespace foundation {

std::shared_ptr<NSError> fileReadError(const std::string& path, int errnoValue) {
    const std::string name = "\u201C" + NSURL::fileURLWithPath(path)->lastPathComponent() + "\u201D";
    switch (errnoValue) {
        case ENOENT:
        case ENOTDIR:
            return std::make_shared<NSError>(
                NSCocoaErrorDomain, 260,
                "The file " + name + " couldn\u2019t be opened because there is no such file.");
        case EACCES:
        case EPERM:
            return std::make_shared<NSError>(
                NSCocoaErrorDomain, 257,
                "The file " + name +
                    " couldn\u2019t be opened because you don\u2019t have permission to view it.");
        default:
            return std::make_shared<NSError>(
                NSCocoaErrorDomain, 256,
                "The file " + name + " couldn\u2019t be opened: " + std::strerror(errnoValue) + ".");
    }
}

std::optional<URLResourceValues> URLResourceValues::read(const NSURL& url, const std::set<std::string>& keys,
                                                         std::shared_ptr<NSError>* error) {
    if (!url.isFileURL()) {
        if (error) {
            *error = std::make_shared<NSError>(
                NSCocoaErrorDomain, 262,
                "The file couldn\u2019t be opened because the specified URL type isn\u2019t supported.");
        }
        return std::nullopt;
    }
    const std::string path = url.path();
    struct stat info {};
    // An embedded NUL would end c_str() early and make lstat examine a different, shorter path, so
    // such a path is refused first. It is reported as EINVAL, which lands in the 256 default,
    // because errno was not set by any call here.
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &info) != 0) {
        if (error) *error = fileReadError(path, path.find('\0') != std::string::npos ? EINVAL : errno);
        return std::nullopt;
    }
    // Even an empty key set reaches this point only if lstat succeeded, so a missing file fails
    // whatever was asked.
    URLResourceValues values;
    const auto wanted = [&](const char* key) { return keys.count(key) > 0; };
    // For a link to a folder, this gives false and isSymbolicLink gives true.
    if (wanted(NSURLIsDirectoryKey)) values.isDirectory = S_ISDIR(info.st_mode);
    if (wanted(NSURLIsRegularFileKey)) values.isRegularFile = S_ISREG(info.st_mode);
    if (wanted(NSURLIsSymbolicLinkKey)) values.isSymbolicLink = S_ISLNK(info.st_mode);
    if (wanted(NSURLIsAliasFileKey)) values.isAliasFile = S_ISLNK(info.st_mode);
    return values;
}

}  // namespace foundation
