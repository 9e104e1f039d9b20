#pragma once

#include <string_view>

#include "feedkit/FeedParser.h"

namespace feedkit {

// Recognises a JSON Feed document without building it: the top-level object's "version" must be a
// jsonfeed.org version address. Answers a JSONFeed or an error.
class JSONFeedReader {
public:
    static FeedParser::Result read(std::string_view document);
};

}  // namespace feedkit
