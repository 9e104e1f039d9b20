/*
 * Finds a header by scanning the map in key order, because its own lookup distinguishes case, and
 * returns a copy of the first match.
 */
#include "foundation/NSHTTPURLResponse.h"

#include <strings.h>

namespace foundation {

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& [name, value] : headers_) {
        if (strcasecmp(name.c_str(), field.c_str()) == 0) return value;
    }
    return std::nullopt;
}

std::string NSHTTPURLResponse::description() const {
    return "<NSHTTPURLResponse> { URL: " + url_ + " } { Status Code: " + std::to_string(statusCode_) + " }";
}

}  // namespace foundation
