#pragma once

#include <string>

#include "foundation/NSObject.h"

namespace foundation {

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
// The NSURLErrorDomain codes callers tell apart.
inline constexpr long NSURLErrorTimedOut = -1001;
inline constexpr long NSURLErrorCannotConnectToHost = -1004;
inline constexpr long NSURLErrorDataLengthExceedsMaximum = -1103;

// An error value: a domain, a code and a readable description.
class NSError : public NSObject {
public:
    NSError(std::string domain, long code, std::string localizedDescription);
    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& localizedDescription() const { return localizedDescription_; }
    // "Error Domain=<domain> Code=<code> "<description>"", the platform's "%@" text.
    std::string description() const override;

private:
    std::string domain_;
    long code_;
    std::string localizedDescription_;
};

}  // namespace foundation
