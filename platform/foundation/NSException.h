#pragma once

#include <string>

#include "foundation/NSObject.h"

namespace foundation {

inline constexpr const char* NSGenericException = "NSGenericException";

// The platform's standard exception object. Stand-ins that must "raise" (a scripting reply the bridge
// cannot decode) throw it; the one caller that guards such a call catches it on the spot, so it never
// travels further.
class NSException : public NSObject {
public:
    NSException(std::string name, std::string reason);
    // Out of line, so the type's identity lives in the platform library and matches in every module.
    ~NSException() override;
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // The platform describes an exception by its reason.
    std::string description() const override;

private:
    std::string name_;
    std::string reason_;
};

}  // namespace foundation
