#pragma once

#include <cstddef>
#include <cstdint>

#include "feedkit/FeedParser.h"

namespace feedkit {

// Reads an RSS (0.9x, 1.0, 2.0) or Atom (0.3, 1.0) document with libxml2, the kind chosen by the root
// element's local name: no network, no DTD, no external or declared entities, libxml2's default size
// and depth limits. Answers an RSSFeed, an AtomFeed or an error.
class FeedXMLReader {
public:
    static FeedParser::Result read(const std::uint8_t* data, std::size_t size);
};

}  // namespace feedkit
