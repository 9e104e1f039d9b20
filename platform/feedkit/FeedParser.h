#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "feedkit/AtomFeed.h"
#include "feedkit/JSONFeed.h"
#include "feedkit/ParserError.h"
#include "feedkit/RSSFeed.h"

namespace feedkit {

// Reads a news feed: an RSS 2.0 or Atom document (libxml2, never loading anything from outside the
// document and refusing entity declarations) or a JSON Feed document.
class FeedParser {
public:
    // Exactly one of the three feed kinds, or why there is none.
    using Result = std::variant<RSSFeed, AtomFeed, JSONFeed, ParserError>;

    // Larger documents are refused unread: no news feed comes near it.
    static constexpr std::size_t kMaximumDocumentSize = 16 * 1024 * 1024;

    static Result parse(const std::uint8_t* data, std::size_t size);
    static Result parse(std::string_view document) {
        return parse(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    }
};

}  // namespace feedkit
