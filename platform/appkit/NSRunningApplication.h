#pragma once

#include <optional>
#include <string>

#include "foundation/NSObject.h"

namespace appkit {

// One entry of the workspace's list of running applications.
class NSRunningApplication : public foundation::NSObject {
public:
    NSRunningApplication(std::optional<std::string> bundleIdentifier, std::string localizedName,
                         int processIdentifier);
    // Applications without a bundle have none.
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    const std::string& localizedName() const { return localizedName_; }
    int processIdentifier() const { return processIdentifier_; }
    std::string description() const override;

private:
    std::optional<std::string> bundleIdentifier_;
    std::string localizedName_;
    int processIdentifier_;
};

}  // namespace appkit
