#pragma once

#include <optional>
#include <string>
#include <vector>

namespace feedkit {

// An Atom feed (RFC 4287, or Atom 0.3), with the elements the plug-in reads. Dates are seconds since the
// reference date (2001-01-01 00:00 UTC); every field is absent when the feed does not give it.
struct AtomFeed {
    // One <link>; its address is absent when the element has no href attribute.
    struct Link {
        std::optional<std::string> href;
    };
    struct Entry {
        std::optional<std::string> title;
        // The text of <content>: the escaped HTML or text as given, or the markup inside an XHTML <div>.
        std::optional<std::string> content;
        std::vector<Link> links;  // in document order
        std::optional<double> updated;
    };

    std::optional<std::string> title;
    std::optional<std::string> subtitle;  // the text of <subtitle>, read as <content> is
    std::optional<double> updated;
    std::vector<Link> links;
    std::vector<Entry> entries;  // in feed order
};

}  // namespace feedkit
