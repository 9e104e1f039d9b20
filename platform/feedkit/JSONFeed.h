#pragma once

#include <optional>
#include <string>

namespace feedkit {

// A JSON Feed document (https://jsonfeed.org): recognised by its version address; the plug-in takes
// nothing from it beyond knowing what it is.
struct JSONFeed {
    std::string version;
    std::optional<std::string> title;
};

}  // namespace feedkit
