#pragma once

#include <map>
#include <optional>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// The response of an HTTP load: the address it came from (after redirects), the status code and the
// header fields of the last response.
class NSHTTPURLResponse : public NSObject {
public:
    using Headers = std::map<std::string, std::string>;

    NSHTTPURLResponse(std::string url, long statusCode, Headers headers)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

    const std::string& URL() const { return url_; }
    long statusCode() const { return statusCode_; }
    // Field names as received; repeated fields joined with ", ".
    const Headers& allHeaderFields() const { return headers_; }
    // Field names compare without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    std::string description() const override;

private:
    std::string url_;
    long statusCode_;
    Headers headers_;
};

}  // namespace foundation
