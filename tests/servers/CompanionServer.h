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
struct Response;
}  // namespace httplib

namespace orvex::test {

// A stand-in for the companion application's local HTTP service, on 127.0.0.1 and a free port. It
// checks each query's two signatures with the signing constants it is given, as the companion does,
// refuses a wrong one with status 403, and answers "/music/ChangeID" and "/music/Data" from a script.
class CompanionServer {
public:
    // How connections are served: one request each on a small pool of threads, or every connection at
    // once on a thread of its own, kept alive for further requests (as a companion that never makes a
    // query wait for another).
    enum class Connections { onePerRequest, concurrentKeepAlive };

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
        // A body cut short: the reply declares `declaredLength` bytes, sends `body`, and then either
        // goes silent until the server stops or closes the connection.
        enum class Ending { complete, stall, reset };
        Ending ending = Ending::complete;
        std::size_t declaredLength = 0;
    };

    CompanionServer(std::string shortSigningKey, std::string longSigningKey,
                    Connections connections = Connections::onePerRequest);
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
    bool waitForRequests(std::size_t count, double seconds = 30.0) const;
    // Requests whose reply has been sent (or abandoned).
    std::size_t repliedCount() const;
    bool waitForReplies(std::size_t count, double seconds = 30.0) const;
    // The most requests that were ever waiting for their reply at one moment, and the most
    // connections that were ever open at once.
    std::size_t peakRequestsInFlight() const;
    std::size_t peakRequestsInFlight(const std::string& path) const;
    std::size_t peakConnections() const;

    // Reply bodies.
    static Reply json(const std::string& body, int status = 200) {
        return Reply{status, body, "application/json", 0};
    }
    static Reply text(const std::string& body, int status = 200) {
        return Reply{status, body, "text/plain", 0};
    }
    // Declares `declaredLength` bytes, sends `start` and then ends as `ending` says.
    static Reply cutShort(const std::string& start, std::size_t declaredLength, Reply::Ending ending) {
        Reply reply = json(start);
        reply.ending = ending;
        reply.declaredLength = declaredLength;
        return reply;
    }

    // A port on 127.0.0.1 with nothing listening on it.
    static int closedPort();

    // The signatures the companion expects, computed on their own from the constants.
    std::string clientSignature(const std::string& identifier) const;
    std::string querySignature(const std::string& clientSignature, const std::string& identifier,
                               const std::string& timeStamp) const;

private:
    class CountingTaskQueue;
    Reply replyFor(const Request& request);
    void respond(const Reply& reply, httplib::Response& response);
    void countConnection(int change);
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
    std::size_t inFlight_ = 0, peakInFlight_ = 0;
    std::map<std::string, std::size_t> inFlightByPath_, peakInFlightByPath_;
    std::size_t connections_ = 0, peakConnections_ = 0;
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
