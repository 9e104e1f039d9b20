/*
 * Maps macOS 10 release names to their minor numbers and back, and joins a version's three numbers
 * into text.
 */
#include "Kq/Classes/KqShorthands+SystemInfo.h"

namespace kq {

std::optional<OSNames> OSNamesFromRawValue(std::int64_t rawValue) {
    // The upper bound is the last enumerator, so 15 gives catalina and 16 gives none; a release
    // added after it must move the bound.
    if (rawValue < 0 || rawValue > static_cast<std::int64_t>(OSNames::catalina)) return std::nullopt;
    return static_cast<OSNames>(rawValue);
}

std::int64_t rawValue(OSNames name) {
    return static_cast<std::int64_t>(name);
}

std::string getFullVersion(const foundation::NSOperatingSystemVersion& version,
                           const std::string& separator) {
    return std::to_string(version.majorVersion) + separator + std::to_string(version.minorVersion) +
           separator + std::to_string(version.patchVersion);
}

std::string fullVersion(const foundation::NSOperatingSystemVersion& version) {
    return getFullVersion(version, ".");
}

}  // namespace kq
