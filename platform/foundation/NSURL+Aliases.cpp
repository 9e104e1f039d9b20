/*
 * Resolves a file URL to the real file behind its symbolic links, after a resource-value read
 * whose failure is passed on.
 */
#include <climits>
#include <cstdlib>

#include "foundation/NSURL.h"
#include "foundation/URLResourceValues.h"

namespace foundation {

std::shared_ptr<NSURL> NSURL::URLByResolvingAliasFileAtURL(const NSURL& url, unsigned long /*options*/,
                                                           std::shared_ptr<NSError>* error) {
    std::shared_ptr<NSError> failure;
    if (!URLResourceValues::read(url, {}, &failure)) {
        if (error) *error = failure;
        return nullptr;
    }
    const std::string path = url.path();
    // realpath needs PATH_MAX bytes in a caller's buffer; it fails if a path component does not
    // exist.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
        if (error) *error = fileReadError(path, errno);
        return nullptr;
    }
    return fileURLWithPath(resolved);
}

}  // namespace foundation
