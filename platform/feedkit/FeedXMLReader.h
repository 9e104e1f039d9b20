#pragma once

#include <cstddef>
#include <cstdint>

#include "feedkit/FeedParser.h"

namespace feedkit {

// Reads an RSS or Atom document with libxml2's streaming reader: no network, no external or declared
// entities, libxml2's default size and depth limits. Answers an RSSFeed, an AtomFeed or an error.
class FeedXMLReader {
public:
    static FeedParser::Result read(const std::uint8_t* data, std::size_t size);
};

}  // namespace feedkit
