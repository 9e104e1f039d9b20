/*
 * Drives NSURLSession over real loopback sockets and checks what each completion handler receives.
 * The load helper turns one asynchronous task into a blocking call, so most tests read as a
 * request followed by expectations; the tests about threads and task start use dataTaskWithURL
 * directly. LoopbackServer answers on fixed routes, SilentPeer accepts and stays mute, and
 * sessionWith builds a session with one limit changed. Tests that need no special limit use the
 * shared session.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/NSURLSession.h"
#include "support/LoopbackListener.h"

using namespace foundation;

namespace {

struct Result {
    std::optional<Value::Bytes> data;
    std::shared_ptr<NSHTTPURLResponse> response;
    std::shared_ptr<NSError> error;
    std::thread::id thread;
    std::string body() const { return data ? std::string(data->begin(), data->end()) : "<none>"; }
};

Result load(const std::string& url,
            const std::shared_ptr<NSURLSession>& session = NSURLSession::sharedSession()) {
    // The handler shares ownership of the promise, because load may give up and return first. A
    // completion that comes later then still has a live promise to fill.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    session
        ->dataTaskWithURL(
            url,
            [promise](std::optional<Value::Bytes> data, std::shared_ptr<NSHTTPURLResponse> response,
                      std::shared_ptr<NSError> error) {
                promise->set_value(
                    {std::move(data), std::move(response), std::move(error), std::this_thread::get_id()});
            })
        ->resume();
    // A session that never completes becomes a recorded failure and an empty Result instead of a
    // test run that hangs.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no completion for " << url;
        return {};
    }
    return future.get();
}

// An odd length, so the end of the body cannot line up with a read buffer of even size.
constexpr std::size_t patternBytes = 3000001;
// Each byte depends only on its absolute position, so a piece made at some offset equals the same
// slice of pattern(0, patternBytes). The division by 251 keeps the sequence from simply repeating
// every 256 bytes: position 0 gives 0, while position 256 gives 7936 + 1, which the mask turns
// into 1. Lost, doubled or swapped pieces therefore show up in a comparison.
std::string pattern(std::size_t offset, std::size_t length) {
    std::string out(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(((offset + i) * 31 + (offset + i) / 251) & 0xFF);
    return out;
}

// A loopback HTTP server for one test.
class LoopbackServer {
public:
    // The routes are set and the port is bound before the listening thread starts, so url() is
    // usable as soon as the constructor returns. A client that connects before the thread runs
    // waits in the socket's backlog.
    LoopbackServer() {
        server.Get("/text", [](const httplib::Request&, httplib::Response& r) {
            r.set_header("X-Extra", "one");
            r.set_content("hello", "text/plain");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content(R"({"error":"gone"})", "application/json");
        });
        server.Get("/chunked", [](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("application/octet-stream",
                                           [](size_t offset, httplib::DataSink& sink) {
                                               // The offset counts the bytes sent so far. After 100
                                               // chunks of 1000 bytes it is 100000, and the next
                                               // call ends the body.
                                               if (offset >= 100000) {
                                                   sink.done();
                                                   return true;
                                               }
                                               std::string chunk(1000, 'x');
                                               return sink.write(chunk.data(), chunk.size());
                                           });
        });
        // Bytes that tell their own position, in uneven chunks, with and without a length.
        server.Get("/pattern", [](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    if (offset >= patternBytes) {
                        sink.done();
                        return true;
                    }
                    // Sizes vary between 7001 and 12000 bytes, and min trims the last chunk so
                    // that the body ends at patternBytes exactly. The first chunk has 7001 bytes;
                    // the second starts at offset 7001 and has 7001 + 2001 = 9002.
                    std::string chunk =
                        pattern(offset, std::min<size_t>(patternBytes - offset, 7001 + offset % 5000));
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        server.Get("/pattern-sized", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(pattern(0, patternBytes), "application/octet-stream");
        });
        // The length is announced in a header here, so a client can know that the body is over its
        // cap before reading it.
        server.Get("/sized", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(5000, 'y'), "application/octet-stream");
        });
        server.Get("/count", [this](const httplib::Request&, httplib::Response& r) {
            // Handlers run on the server's threads while the test reads the count on its own,
            // hence the atomic.
            ++counted;
            r.set_content("n", "text/plain");
        });
        // Redirects to itself without end, so only a bound in the client can stop it.
        server.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
        server.Get("/hop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/text"); });
        server.Get("/file", [](const httplib::Request&, httplib::Response& r) {
            r.set_redirect("file:///etc/hosts");
        });
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, so it needs a thread of its own.
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~LoopbackServer() {
        // Stopping must come first, since it is what makes the listening thread return; join would
        // otherwise wait forever. The join is needed too: the thread uses server, and destroying a
        // std::thread that is still joinable terminates the program.
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    std::atomic<int> counted{0};
    int port = 0;
    std::thread thread;
};

// A peer that accepts connections (the kernel completes them) and never says anything.
class SilentPeer {
public:
    SilentPeer() {
        const auto listener = orvex::test::listenOnLoopback(8);
        fd = listener.fd;
        port = listener.port;
    }
    // Closing the listener gives up the port. The transport failure test uses this to get a port
    // where nothing listens.
    ~SilentPeer() { ::close(fd); }
    int fd = -1, port = 0;
};

// A plain function pointer accepts only lambdas without captures, so the limits they set have to
// be constants. The change is made before the session is created from the configuration.
std::shared_ptr<NSURLSession> sessionWith(void (*change)(NSURLSessionConfiguration&)) {
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    change(configuration);
    return NSURLSession::sessionWithConfiguration(configuration);
}

}  // namespace

TEST(NSURLSessionConcurrency, DeliversBodyStatusAndHeadersWhateverTheStatus) {
    LoopbackServer server;
    Result ok = load(server.url("/text"));
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.body(), "hello");
    ASSERT_TRUE(ok.response);
    EXPECT_EQ(ok.response->statusCode(), 200);
    // The server sent X-Extra; asking in lower case checks that field names are matched without
    // regard to case.
    EXPECT_EQ(ok.response->valueForHTTPHeaderField("x-extra"), "one");
    EXPECT_EQ(ok.response->URL(), server.url("/text"));

    Result missing = load(server.url("/missing"));
    // An HTTP error status is still a completed exchange: the 404 arrives with its body and
    // without an error.
    EXPECT_FALSE(missing.error);
    EXPECT_EQ(missing.response->statusCode(), 404);
    EXPECT_EQ(missing.body(), R"({"error":"gone"})");

    Result empty = load(server.url("/empty"));
    EXPECT_FALSE(empty.error);
    // A 204 carries no content, yet data must be present and empty, so that absent data can stand
    // for failure.
    ASSERT_TRUE(empty.data);
    EXPECT_TRUE(empty.data->empty());
}

TEST(NSURLSessionConcurrency, CompletionsRunOnOneCallbackThreadThatIsNotTheCallers) {
    LoopbackServer server;
    constexpr int kTasks = 5;  // within the test server's listen backlog
    // The handlers capture these locals by reference and change them only under the mutex.
    std::mutex mutex;
    std::condition_variable done;
    std::set<std::thread::id> threads;
    int completed = 0;
    for (int i = 0; i < kTasks; ++i) {
        NSURLSession::sharedSession()
            ->dataTaskWithURL(server.url("/text"),
                              [&](std::optional<Value::Bytes> data, auto, std::shared_ptr<NSError> error) {
                                  std::lock_guard lock(mutex);
                                  EXPECT_TRUE(data && !error);
                                  threads.insert(std::this_thread::get_id());
                                  ++completed;
                                  done.notify_all();
                              })
            ->resume();
    }
    std::unique_lock lock(mutex);
    // The wait releases the mutex while it sleeps, so the handlers can get in. The predicate is
    // tested before the first sleep, so completions that ran before this point are not missed.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return completed == kTasks; }));
    // Five completions leaving one id in the set means they shared a thread; the next check rules
    // out that it was this one.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(NSURLSessionConcurrency, TransportFailuresGiveNoBodyAndAURLError) {
    LoopbackServer server;
    int closed;
    {
        // The peer lives just long enough to be given a free port. Once the block ends its
        // listener is closed, and connecting to that port is refused.
        SilentPeer peer;
        closed = peer.port;
    }
    struct Case {
        std::string url;
        long code;
    };
    // The codes sort the failures: -1004 when nothing listens on the port, -1002 when the URL or
    // its redirect target is not one the session loads, -1009 when the host is not on the loopback
    // interface.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closed) + "/", -1004},
        {"file:///etc/hosts", -1002},
        {"ftp://127.0.0.1/", -1002},
        {"not a url", -1002},
        {server.url("/file"), -1002},  // a redirect may not leave http and https
        // Test programs run loopback-only: another host is refused before any name look-up.
        {"https://news.example.invalid/rss.xml", -1009},
        {"http://10.0.0.1/", -1009},
    };
    for (const auto& c : cases) {
        Result r = load(c.url);
        EXPECT_FALSE(r.data) << c.url;
        // ASSERT rather than EXPECT, because the lines after it dereference the error.
        ASSERT_TRUE(r.error) << c.url;
        EXPECT_EQ(r.error->domain(), NSURLErrorDomain);
        EXPECT_EQ(r.error->code(), c.code) << c.url;
    }
}

TEST(NSURLSessionConcurrency, BodiesBeyondTheCapFailWithOrWithoutALength) {
    LoopbackServer server;
    auto small = sessionWith([](NSURLSessionConfiguration& c) { c.maximumBodyBytes = 4096; });
    // The first route sends 100000 bytes without announcing a length, so the cap of 4096 can only
    // be noticed while gathering. The second announces 5000. Both must end in the same error, with
    // no partial body.
    for (const char* path : {"/chunked", "/sized"}) {
        Result r = load(server.url(path), small);
        EXPECT_FALSE(r.data) << path;
        ASSERT_TRUE(r.error) << path;
        EXPECT_EQ(r.error->code(), -1103) << path;
    }
    // The same body arrives whole in the shared session, so the failure above came from the cap
    // and not from the route.
    Result within = load(server.url("/chunked"));
    EXPECT_EQ(within.data->size(), 100000u);
}

// Bodies gathered piece by piece arrive whole and in order, up to the cap exactly.
TEST(NSURLSessionConcurrency, LargeBodiesArriveWholeUpToTheCap) {
    LoopbackServer server;
    const std::string expected = pattern(0, patternBytes);
    // The cap is inclusive: a body of 3000001 bytes passes a cap of 3000001 and is refused by one
    // of 3000000.
    auto exact = sessionWith([](NSURLSessionConfiguration& c) { c.maximumBodyBytes = patternBytes; });
    auto under = sessionWith([](NSURLSessionConfiguration& c) { c.maximumBodyBytes = patternBytes - 1; });
    for (const char* path : {"/pattern", "/pattern-sized"}) {
        EXPECT_EQ(load(server.url(path)).body(), expected) << path;
        EXPECT_EQ(load(server.url(path), exact).body(), expected) << path;
        Result refused = load(server.url(path), under);
        EXPECT_FALSE(refused.data) << path;
        ASSERT_TRUE(refused.error) << path;
        EXPECT_EQ(refused.error->code(), -1103) << path;
    }
}

TEST(NSURLSessionConcurrency, SilentPeerTimesOut) {
    SilentPeer peer;
    // Half a second is far below both the 10 seconds checked here and the 20 that load allows, so
    // passing means that the configured interval ended the task. The connection itself succeeds,
    // so what times out is the wait for an answer.
    auto brief = sessionWith([](NSURLSessionConfiguration& c) { c.timeoutIntervalForResource = 0.5; });
    const auto start = std::chrono::steady_clock::now();
    Result r = load("http://127.0.0.1:" + std::to_string(peer.port) + "/", brief);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code(), -1001);
}

TEST(NSURLSessionConcurrency, RedirectsAreFollowedWithinTheirBound) {
    LoopbackServer server;
    Result hop = load(server.url("/hop"));
    EXPECT_EQ(hop.body(), "hello");
    // The response names the URL that finally answered, not the one that was asked for.
    EXPECT_EQ(hop.response->URL(), server.url("/text"));
    auto bounded = sessionWith([](NSURLSessionConfiguration& c) { c.maximumRedirects = 3; });
    Result loop = load(server.url("/loop"), bounded);
    // Running out of redirects is an error; the last redirect answer is not passed off as the
    // result.
    ASSERT_TRUE(loop.error);
    EXPECT_EQ(loop.error->code(), -1007);
}

TEST(NSURLSessionConcurrency, TaskStartsOnlyWhenResumedAndOnlyOnce) {
    LoopbackServer server;
    std::promise<void> completed;
    std::atomic<int> calls{0};
    auto task = NSURLSession::sharedSession()->dataTaskWithURL(server.url("/count"), [&](auto, auto, auto) {
        // Setting a promise twice throws, so only the first completion fulfils it. Further ones
        // still raise calls, where the final check would see them.
        if (++calls == 1) completed.set_value();
    });
    // A whole request to another route gives a task that wrongly started by itself time to reach
    // /count before the zero is checked.
    load(server.url("/text"));
    EXPECT_EQ(server.counted.load(), 0);
    task->resume();
    task->resume();
    ASSERT_EQ(completed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Again a full round trip, so that a second request caused by the second resume would have
    // time to be counted.
    load(server.url("/text"));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(server.counted.load(), 1);
}
