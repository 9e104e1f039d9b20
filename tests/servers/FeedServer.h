#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orvex::test {

// A feed host on 127.0.0.1 (a free port) for tests: serves fixtures of tests/fixtures/feeds and
// scripted replies by path, answers 404 for anything else, and counts the requests per path.
class FeedServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType = "application/rss+xml; charset=utf-8";
        std::string body;
        // Real time the server waits before it answers (never the test's clock).
        double delaySeconds = 0;
        // Sent as Location (give a 3xx status with it).
        std::string location;
        // When non-zero: after `body`, a chunked body that never ends, in chunks of this size.
        std::size_t endlessChunkBytes = 0;
        // Answered only once the test calls releaseHeld() (or the server stops).
        bool isHeld = false;

        static Reply document(std::string body,
                              std::string contentType = "application/rss+xml; charset=utf-8") {
            Reply r;
            r.body = std::move(body);
            r.contentType = std::move(contentType);
            return r;
        }
        static Reply withStatus(int code, std::string body = "") {
            Reply r = document(std::move(body), "text/html");
            r.status = code;
            return r;
        }
        static Reply redirect(std::string location, int code = 302) {
            Reply r = withStatus(code);
            r.location = std::move(location);
            return r;
        }
        static Reply delayed(std::string body, double seconds) {
            Reply r = document(std::move(body));
            r.delaySeconds = seconds;
            return r;
        }
        static Reply held(std::string body) {
            Reply r = document(std::move(body));
            r.isHeld = true;
            return r;
        }
        static Reply endless(std::string prefix, std::size_t chunkBytes) {
            Reply r = document(std::move(prefix));
            r.endlessChunkBytes = chunkBytes;
            return r;
        }
    };

    FeedServer();
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;

    void serve(const std::string& path, Reply reply);
    // Replies in turn, one per request; the last one repeats.
    void serveSequence(const std::string& path, std::vector<Reply> replies);
    void serveFixture(const std::string& path, const std::string& fixtureName,
                      const std::string& contentType = "application/rss+xml; charset=utf-8");

    // Lets every held reply, and every one still to come, go out.
    void releaseHeld();

    std::size_t requestCount(const std::string& path) const;
    std::size_t totalRequests() const;

    // The bytes of tests/fixtures/feeds/<name>; fails the test when it cannot be read.
    static std::string fixture(const std::string& name);

private:
    Reply nextReply(const std::string& path, bool& found);
    bool waitUnlessStopping(double seconds);
    bool waitForReleaseUnlessStopping();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stoppingOrReleased_;
    bool isStopping_ = false;
    bool isReleased_ = false;
    std::map<std::string, std::vector<Reply>> replies_;
    std::map<std::string, std::size_t> requests_;
};

}  // namespace orvex::test
