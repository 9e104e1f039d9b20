/*
 * Tests fetching a feed over HTTP from a local server and parsing it on a queue the caller picks.
 * A test first tells the server what to answer under each path, then calls fetch, which starts
 * parseAsync, runs the main queue until the result arrives and returns an Outcome. From that the
 * tests read the feed, or the error code through errorCode. One test calls parseAsync itself, to
 * have the result delivered on a global queue.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "dispatch/DispatchQueue.h"
#include "feedkit/FeedParser.h"
#include "foundation/NSURL.h"
#include "servers/FeedServer.h"
#include "support/ManualRunLoop.h"

using feedkit::FeedParser;
using feedkit::ParserError;
using orvex::test::FeedServer;

namespace {

// Fetches run on the loader's thread and parse on the queue the caller names; the results here are
// handed to the main queue and read on the test's thread.
class FeedParserFetchConcurrency : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop run;
    FeedServer server;

    // Starts out as an error with no calls, so a result that does not arrive cannot pass for a
    // feed.
    struct Outcome {
        FeedParser::Result result = ParserError(ParserError::Code::FeedNotFound, "no result");
        bool onMainThread = false;
        int calls = 0;
    };

    // Parses on the main queue and waits (real time, bounded) for the result.
    Outcome fetch(const std::string& address,
                  foundation::NSURLSessionConfiguration configuration = FeedParser::fetchConfiguration()) {
        Outcome outcome;
        const auto mainThread = std::this_thread::get_id();
        // The parser is a temporary and is gone at the end of this statement, so the fetch has to
        // go on without it. The handler writes to outcome by reference, which is why the function
        // waits before it returns.
        FeedParser(foundation::NSURL::URLWithString(address), configuration)
            .parseAsync(dispatch::dispatch_get_main_queue(), [&](FeedParser::Result result) {
                outcome.result = std::move(result);
                outcome.onMainThread = std::this_thread::get_id() == mainThread;
                ++outcome.calls;
            });
        EXPECT_TRUE(run.waitFor([&] { return outcome.calls > 0; }, 20.0)) << address;
        // The condition is false throughout, so this runs the loop for the full 0.1 seconds.
        run.waitFor([] { return false; }, 0.1);  // a second call would arrive now
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    // Gives nullopt for a feed, which compares unequal to every error code.
    static std::optional<ParserError::Code> errorCode(const Outcome& outcome) {
        auto* error = std::get_if<ParserError>(&outcome.result);
        return error ? std::optional(error->code()) : std::nullopt;
    }
};

TEST_F(FeedParserFetchConcurrency, FetchesTheDocumentAndParsesItOnTheGivenQueue) {
    server.serveFixture("/top.xml", "rss-newsroom.xml");
    server.serve("/moved", FeedServer::Reply::redirect("/top.xml", 301));
    for (const char* path : {"/top.xml", "/moved"}) {
        SCOPED_TRACE(path);
        Outcome outcome = fetch(server.url(path));
        ASSERT_TRUE(std::holds_alternative<feedkit::RSSFeed>(outcome.result));
        EXPECT_EQ(std::get<feedkit::RSSFeed>(outcome.result).items.size(), 3u);
        EXPECT_TRUE(outcome.onMainThread);
    }

    // Atomic because the handler runs on a pool thread. It stores onGlobalQueue before done, so
    // the test sees the final value once done is true.
    std::atomic<bool> onGlobalQueue{false}, done{false};
    const auto mainThread = std::this_thread::get_id();
    FeedParser(foundation::NSURL::URLWithString(server.url("/top.xml")))
        .parseAsync(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::UserInitiated),
                    [&](FeedParser::Result result) {
                        onGlobalQueue = std::holds_alternative<feedkit::RSSFeed>(result) &&
                                        std::this_thread::get_id() != mainThread;
                        done = true;
                        // The handler does not run on the main queue, so without this empty block
                        // the run loop might not look at done again when it changes.
                        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                                                 [] {});  // wakes the wait
                    });
    ASSERT_TRUE(run.waitFor([&] { return done.load(); }, 20.0));
    EXPECT_TRUE(onGlobalQueue);
}

TEST_F(FeedParserFetchConcurrency, ReadsTheDocumentInTheCharsetTheServerNames) {
    // The declaration says UTF-8 but the title's bytes are KOI8-R. The expected text comes out
    // just when the charset in the Content-Type wins.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\xF0\xD2\xC9\xD7\xC5\xD4</title>"
        "</channel></rss>";
    server.serve("/koi8.xml", FeedServer::Reply::document(document, "text/xml; charset=KOI8-R"));
    Outcome outcome = fetch(server.url("/koi8.xml"));
    auto* feed = std::get_if<feedkit::RSSFeed>(&outcome.result);
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->title, "\u041f\u0440\u0438\u0432\u0435\u0442");
}

TEST_F(FeedParserFetchConcurrency, FetchesOnlyHTTPAndHTTPSAddresses) {
    // The ftp address names the test server's own port, so a request sent there would show in the
    // count below.
    for (const std::string& address :
         {std::string("file:///etc/passwd"), "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x",
          std::string("gopher://127.0.0.1/")}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(errorCode(fetch(address)), ParserError::Code::UnsupportedURL);
    }
    EXPECT_EQ(server.totalRequests(), 0u);
}

TEST_F(FeedParserFetchConcurrency, GivesUpOnErrorsAndOnPeersThatPassTheBounds) {
    // Covers an HTTP error status, a redirect to itself, a body without end, an answer after 5
    // seconds and a redirect that leaves HTTP.
    server.serve("/missing", FeedServer::Reply::withStatus(404, "<h1>no</h1>"));
    server.serve("/loop", FeedServer::Reply::redirect("/loop"));
    server.serve("/endless", FeedServer::Reply::endless("<rss><channel><title>", 64 * 1024));
    server.serve("/slow", FeedServer::Reply::delayed("<rss/>", 5.0));
    server.serve("/elsewhere", FeedServer::Reply::redirect("file:///etc/passwd"));

    EXPECT_EQ(errorCode(fetch(server.url("/missing"))), ParserError::Code::FetchFailed);
    EXPECT_EQ(errorCode(fetch(server.url("/loop"))), ParserError::Code::FetchFailed);
    EXPECT_LE(server.requestCount("/loop"), 6u);  // the first request and at most five redirects
    EXPECT_EQ(errorCode(fetch(server.url("/endless"))), ParserError::Code::FetchFailed);
    // A file address reached through a redirect counts as a failed fetch, whereas one given
    // directly is an unsupported URL.
    EXPECT_EQ(errorCode(fetch(server.url("/elsewhere"))), ParserError::Code::FetchFailed);

    foundation::NSURLSessionConfiguration impatient = FeedParser::fetchConfiguration();
    // Well below the server's delay of 5 seconds, so the time limit ends the fetch.
    impatient.timeoutIntervalForResource = 0.5;
    EXPECT_EQ(errorCode(fetch(server.url("/slow"), impatient)), ParserError::Code::FetchFailed);

    // Relies on nothing listening on port 1, so that the connection itself fails.
    EXPECT_EQ(errorCode(fetch("http://127.0.0.1:1/feed.xml")), ParserError::Code::FetchFailed);
}

}  // namespace
