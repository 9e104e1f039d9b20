#pragma once

#include "foundation/NSProcessInfo.h"

namespace orvex::test {

// Sets the macOS version the plug-in believes it runs on for one test and puts the previous one back.
class SystemVersion {
public:
    explicit SystemVersion(foundation::NSOperatingSystemVersion version)
        : previous_(foundation::NSProcessInfo::processInfo().operatingSystemVersion()) {
        foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(version);
    }
    ~SystemVersion() { foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(previous_); }
    SystemVersion(const SystemVersion&) = delete;
    SystemVersion& operator=(const SystemVersion&) = delete;

private:
    foundation::NSOperatingSystemVersion previous_;
};

}  // namespace orvex::test
