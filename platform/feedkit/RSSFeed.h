#pragma once

#include <optional>
#include <string>
#include <vector>

namespace feedkit {

// An RSS channel (0.9x, 1.0 or 2.0), with the elements the plug-in reads. Dates are seconds since the
// reference date (2001-01-01 00:00 UTC); every field is absent when the feed does not give it.
struct RSSFeed {
    struct Item {
        std::optional<std::string> title;
        std::optional<std::string> description;
        std::optional<std::string> link;
        std::optional<double> pubDate;
    };

    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> link;
    std::optional<double> pubDate;
    std::vector<Item> items;  // in feed order
};

}  // namespace feedkit
