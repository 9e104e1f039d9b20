#pragma once

#include <optional>
#include <string>

namespace foundation {

struct NSOperatingSystemVersion {
    long majorVersion = 0, minorVersion = 0, patchVersion = 0;
};

// The process's information. The operating-system version is the macOS version the plug-in believes it
// runs on, a host setting, so both track-source branches can run on Linux.
class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();
    NSOperatingSystemVersion operatingSystemVersion() const;
    void setOperatingSystemVersion(NSOperatingSystemVersion version);
    bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const;
    // "10.14.6", "14.0" or "11": at most three dot-separated decimal parts.
    static std::optional<NSOperatingSystemVersion> parseVersion(const std::string& text);

private:
    NSProcessInfo() = default;
};

}  // namespace foundation
