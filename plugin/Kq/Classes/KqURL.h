#pragma once

// File resource values and alias resolution on URLs. Failures are printed to standard output and
// answered with an empty result. On Linux a symbolic link stands for an alias file.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSURL.h"
#include "foundation/URLResourceValues.h"

namespace kq {

// The values for the keys, or none after printing "❌🔑 Error retrieving keys" and the reason.
std::optional<foundation::URLResourceValues> resourceValuesHandled(const foundation::NSURL& url,
                                                                   const std::set<std::string>& forKeys);

struct ResourceValuesAndError {
    std::optional<foundation::URLResourceValues> values;
    std::shared_ptr<foundation::NSError> error;
};
// The values and no error, or no values and the error; prints nothing.
ResourceValuesAndError resourceValuesAndError(const foundation::NSURL& url,
                                              const std::set<std::string>& forKeys);

// URL.isDirectory: none when the values cannot be read (after the line of resourceValuesHandled).
std::optional<bool> isDirectory(const foundation::NSURL& url);
// URL.isAlias: false after printing "❌ Error validating alias" when the values cannot be read.
bool isAlias(const foundation::NSURL& url);
// What the alias points to; none for a non-alias, or after printing why the alias did not resolve.
std::shared_ptr<foundation::NSURL> aliasOriginal(const foundation::NSURL& url);
std::optional<std::string> aliasOriginalPath(const foundation::NSURL& url);
std::optional<std::string> resolveFinderAlias(const foundation::NSURL& url);

}  // namespace kq
