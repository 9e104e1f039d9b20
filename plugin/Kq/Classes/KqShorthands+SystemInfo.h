#pragma once

// The names of the macOS 10 releases, the operating-system version as text, and the decimal reading
// the bundle and build information share.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSProcessInfo.h"

namespace kq {

// The raw value is the minor number of the macOS 10 release of that name.
enum class OSNames : std::int64_t {
    cheetah = 0,
    puma = 1,
    jaguar = 2,
    panther = 3,
    tiger = 4,
    leopard = 5,
    snowLeopard = 6,
    lion = 7,
    mountainLion = 8,
    mavericks = 9,
    yosemite = 10,
    elCapitan = 11,
    sierra = 12,
    highSierra = 13,
    mojave = 14,
    catalina = 15
};

// OSNames(rawValue:): the release for 0...15, none for every other value.
std::optional<OSNames> OSNamesFromRawValue(std::int64_t rawValue);
std::int64_t rawValue(OSNames name);

// OperatingSystemVersion.getFullVersion(separator:) and .fullVersion: "major.minor.patch".
std::string getFullVersion(const foundation::NSOperatingSystemVersion& version, const std::string& separator);
std::string fullVersion(const foundation::NSOperatingSystemVersion& version);

}  // namespace kq
