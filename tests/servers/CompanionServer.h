#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

// A stand-in for the companion application's local HTTP service, on 127.0.0.1 and a free port. It
// checks each query's two signatures with the signing constants it is given, as the companion does,
// refuses a wrong one with status 403, and answers "/music/ChangeID" and "/music/Data" from a script.
class CompanionServer {
public:
    static constexpr const char* kChangeIDPath = "/music/ChangeID";
    static constexpr const char* kDataPath = "/music/Data";

    struct Request {
        std::string path;
        std::string query;       // as received, still percent-encoded
        std::string screen;      // the screen value, as received
        std::string identifier;  // "id"
        std::string timeStamp;   // "d", decoded
        bool signatureValid = false;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        double delaySeconds = 0;  // real seconds before the reply is sent
    };

    CompanionServer(std::string shortSigningKey, std::string longSigningKey);
    ~CompanionServer();
    CompanionServer(const CompanionServer&) = delete;
    CompanionServer& operator=(const CompanionServer&) = delete;

    int port() const { return port_; }

    // The reply to every later request of `path` (default: status 200 and "{}").
    void setReply(const std::string& path, Reply reply);
    // Makes the reply to every later request of `path`, given the number of requests replied so far
    // (as a companion whose state changes with every reply); after `limit` requests of `path` the
    // standing reply is used again, so a flood always ends.
    void setReplyMaker(const std::string& path, std::function<Reply(std::size_t serial)> maker,
                       std::size_t limit);
    // Replies used once each, in order, before the standing reply of `path`.
    void queueReply(const std::string& path, Reply reply);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    std::size_t requestCount(const std::string& path) const;
    // Waits in real time, at most `seconds`, until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, double seconds = 5.0) const;
    // Requests whose reply has been sent (or abandoned).
    std::size_t repliedCount() const;
    bool waitForReplies(std::size_t count, double seconds = 5.0) const;

    // Reply bodies.
    static Reply json(const std::string& body, int status = 200) {
        return Reply{status, body, "application/json", 0};
    }
    static Reply text(const std::string& body, int status = 200) {
        return Reply{status, body, "text/plain", 0};
    }

    // A port on 127.0.0.1 with nothing listening on it.
    static int closedPort();

    // The signatures the companion expects, computed on their own from the constants.
    std::string clientSignature(const std::string& identifier) const;
    std::string querySignature(const std::string& clientSignature, const std::string& identifier,
                               const std::string& timeStamp) const;

private:
    Reply replyFor(const Request& request);
    Request parse(const std::string& path, const std::string& target) const;

    std::string shortKey_, longKey_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<Request> requests_;
    std::size_t replied_ = 0;
    std::map<std::string, Reply> replies_;
    std::map<std::string, std::deque<Reply>> queued_;
    struct Maker {
        std::function<Reply(std::size_t)> make;
        std::size_t limit = 0;
        std::size_t used = 0;
    };
    std::map<std::string, Maker> makers_;
};

}  // namespace orvex::test
