#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "dispatch/DispatchQueue.h"
#include "dispatch/WorkerPool.h"
#include "feedkit/FeedParser.h"
#include "foundation/HTMLReader.h"
#include "foundation/NSStringEncoding.h"
#include "servers/FeedServer.h"

using feedkit::AtomFeed;
using feedkit::FeedParser;
using feedkit::RSSFeed;

namespace {

// Feeds are parsed on the global queues while the main thread reads article HTML: both sides share
// libxml2 and its one-time set-up.
TEST(FeedParserConcurrency, ParsesOnGlobalQueuesWhileHTMLIsReadOnAnotherThread) {
    // Parses two feeds over and over on pool threads while the test's own thread turns HTML into
    // text, and counts the correct results on both sides.
    const std::string rss = orvex::test::FeedServer::fixture("rss-newsroom.xml");
    const std::string atom = orvex::test::FeedServer::fixture("atom-blog.xml");
    constexpr int kParses = 48;
    std::atomic<int> correct{0};
    for (int i = 0; i < kParses; ++i) {
        // i is copied because the loop changes it while blocks wait to run. The documents and the
        // counter are captured by reference, so they have to outlive the blocks.
        dispatch::dispatch_async(
            dispatch::dispatch_get_global_queue(dispatch::QualityOfService::UserInitiated), [&, i] {
                FeedParser::Result result = FeedParser::parse(i % 2 == 0 ? rss : atom);
                // Adds 1 when both the item count and the title are right and 0 otherwise; a parse
                // error matches neither branch and adds nothing, so it shows up as a shortfall in
                // the total.
                if (auto* feed = std::get_if<RSSFeed>(&result))
                    correct += feed->items.size() == 3 && feed->title == "Harbor City Ledger - Top Stories";
                if (auto* feed = std::get_if<AtomFeed>(&result))
                    correct += feed->entries.size() == 3 && feed->title == "Field Notes";
            });
    }
    auto html = foundation::dataUsingEncoding("<p>The vote was <b>7&ndash;2</b>.</p>",
                                              foundation::NSUnicodeStringEncoding);
    int readings = 0;
    for (int i = 0; i < 200; ++i)
        readings += foundation::HTMLReader::plainText(*html) == "The vote was 7\u20132.\n";
    // Waits for the blocks before the counter is read and before the locals they refer to go away.
    dispatch::WorkerPool::shared().waitIdle();
    EXPECT_EQ(readings, 200);
    EXPECT_EQ(correct.load(), kParses);
}

}  // namespace
