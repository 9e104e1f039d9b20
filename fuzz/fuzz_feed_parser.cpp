// Any bytes as a fetched feed document: the parser must answer a feed or an error, never crash,
// hang or grow without bound.
#include <cstddef>
#include <cstdint>

#include "feedkit/FeedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    feedkit::FeedParser::Result result = feedkit::FeedParser::parse(data, size);
    if (auto* rss = std::get_if<feedkit::RSSFeed>(&result)) {
        for (const auto& item : rss->items) (void)item.title;
    }
    return 0;
}
