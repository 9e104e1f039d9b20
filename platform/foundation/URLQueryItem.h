#pragma once

#include <optional>
#include <string>

namespace foundation {

// One item of a URL's query: a name and, when the item was written with "=", a value.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

}  // namespace foundation
