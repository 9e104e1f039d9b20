#pragma once

#include <cstdint>
#include <string>

// The build's version from the whole information dictionary of the bundle that holds the class, and
// the integer form of a dotted version text: major × 100 + minor × 10 + patch, minor and patch at most 9.
class BuildKit {
public:
    // The "CFBundleShortVersionString" text; the empty text when it is missing or no text.
    std::string appVersion() const;
    std::int64_t appVersionInteger() const;

    // "1.2.3" gives 123, "2.10" 290, "3" 300, "x.2" 20, "abc" and "" -1. A version whose integer would
    // not fit in 64 bits also gives -1.
    static std::int64_t versionInteger(const std::string& fromVersion);
    // The text as a decimal integer; 0 when it is empty, no integer or negative.
    static std::int64_t normalizeVersionFirstComponent(const std::string& component);
    // As the first component, then at most 9.
    static std::int64_t normalizeVersionSubcomponent(const std::string& component);
};
