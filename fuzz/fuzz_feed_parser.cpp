// Any bytes as a fetched feed document: the parser must answer a feed or an error, never crash,
// hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "feedkit/FeedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    feedkit::FeedParser::Result result = feedkit::FeedParser::parse(data, size);
    if (auto* rss = std::get_if<feedkit::RSSFeed>(&result)) {
        for (const auto& item : rss->items) (void)item.title;
    }
    // Once more as if the server had named a charset, which then rules over the declaration.
    static constexpr const char* kContentTypes[] = {
        "text/xml; charset=windows-1252",    "application/rss+xml; charset=Shift_JIS",
        "text/xml; charset=utf-16",          "application/xml; charset=\"koi8-r\"",
        "text/xml; charset=no-such-charset", "text/xml; charset="};
    (void)feedkit::FeedParser::parse(data, size, kContentTypes[size % std::size(kContentTypes)]);
    return 0;
}
