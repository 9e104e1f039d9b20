/*
 * Holds one process-wide system version, 14.0.0 until it is set, compares it with others and
 * parses version texts. The version lives in a single atomic, not in the object, so a reader
 * cannot see parts of two versions mixed.
 */
#include "foundation/NSProcessInfo.h"

#include <atomic>
#include <charconv>
#include <tuple>

namespace foundation {

namespace {
// Packed major/minor/patch so the version can be read from any thread without a lock.
std::atomic<long long> packedVersion{14LL << 32};

// 14.2.1 becomes (14 << 32) | (2 << 16) | 1, and operatingSystemVersion() undoes the same shifts.
long long pack(NSOperatingSystemVersion v) {
    return (static_cast<long long>(v.majorVersion) << 32) | ((v.minorVersion & 0xFFFF) << 16) |
           (v.patchVersion & 0xFFFF);
}
}  // namespace

NSProcessInfo& NSProcessInfo::processInfo() {
    static NSProcessInfo* info = new NSProcessInfo();
    return *info;
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const {
    long long p = packedVersion.load();
    return {static_cast<long>(p >> 32), static_cast<long>((p >> 16) & 0xFFFF), static_cast<long>(p & 0xFFFF)};
}

void NSProcessInfo::setOperatingSystemVersion(NSOperatingSystemVersion version) {
    packedVersion.store(pack(version));
}

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion v) const {
    auto current = operatingSystemVersion();
    // The tuples compare part by part, so 14.0.0 is at least 13.6.1 although 0 is below 6.
    return std::tie(current.majorVersion, current.minorVersion, current.patchVersion) >=
           std::tie(v.majorVersion, v.minorVersion, v.patchVersion);
}

std::optional<NSOperatingSystemVersion> NSProcessInfo::parseVersion(const std::string& text) {
    long parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (count == 3) return std::nullopt;
        long value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // from_chars accepts a minus sign, hence the test for negatives; the upper limit matches
        // the 16 bits pack() keeps for minor and patch.
        if (ec != std::errc() || value < 0 || value > 0xFFFF) return std::nullopt;
        parts[count++] = value;
        p = next;
        if (p < end) {
            // A dot must have something after it, so "14." fails here, while "14.2" gives 14.2.0.
            if (*p != '.' || p + 1 == end) return std::nullopt;
            ++p;
        }
    }
    if (count == 0) return std::nullopt;
    return NSOperatingSystemVersion{parts[0], parts[1], parts[2]};
}

}  // namespace foundation
