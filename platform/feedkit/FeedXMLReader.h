#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "feedkit/FeedParser.h"

namespace feedkit {

// Reads an RSS (0.9x, 1.0, 2.0) or Atom (0.3, 1.0) document with libxml2, the kind chosen by the root
// element's local name: no network, no DTD, no external or declared entities, libxml2's default size
// and depth limits. Answers an RSSFeed, an AtomFeed or an error.
class FeedXMLReader {
public:
    // `contentType` is the HTTP Content-Type the document came with (empty when none), for its charset.
    static FeedParser::Result read(const std::uint8_t* data, std::size_t size, std::string_view contentType);
};

}  // namespace feedkit
