#include "servers/CompanionServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace orvex::test {

namespace {

// Returns the Base64 text of the digest, not its raw bytes: 24 characters for MD5's 16 bytes.
std::string base64MD5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    // EVP_EncodeBlock also writes a null after the text, 25 bytes here. The count it returns
    // leaves that null out.
    unsigned char encoded[64];
    int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(written));
}

// Returns -1 for anything but a hex digit, which is how percentDecoded recognises a "%" that
// starts no escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// %XX only: a "+" in a query value is a plus sign, as the companion reads it.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it is copied unchanged, so malformed input is kept
        // rather than rejected. "%20" gives 2 * 16 + 0 = 32, a space.
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Runs the server's connections, counting how many are open at once: on a pool of threads, or each on
// a thread of its own.
class CompanionServer::CountingTaskQueue : public httplib::TaskQueue {
public:
    CountingTaskQueue(CompanionServer& owner, Connections connections) : owner_(owner) {
        if (connections == Connections::onePerRequest)
            pool_ = std::make_unique<httplib::ThreadPool>(CPPHTTPLIB_THREAD_POOL_COUNT);
    }

    void enqueue(std::function<void()> connection) override {
        auto counted = [this, connection = std::move(connection)] {
            owner_.countConnection(+1);
            connection();
            owner_.countConnection(-1);
        };
        if (pool_) return pool_->enqueue(std::move(counted));
        std::lock_guard lock(mutex_);
        joinFinishedThreads();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([counted = std::move(counted), finished] {
                                counted();
                                finished->store(true);
                            }),
                            finished});
    }

    void shutdown() override {
        if (pool_) pool_->shutdown();
        std::vector<Worker> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& worker : threads) worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedThreads() {
        std::erase_if(threads_, [](Worker& worker) {
            if (!worker.finished->load()) return false;
            worker.thread.join();
            return true;
        });
    }

    CompanionServer& owner_;
    std::unique_ptr<httplib::ThreadPool> pool_;
    std::mutex mutex_;
    std::vector<Worker> threads_;
};

CompanionServer::CompanionServer(std::string shortSigningKey, std::string longSigningKey,
                                 Connections connections)
    : shortKey_(std::move(shortSigningKey)),
      longKey_(std::move(longSigningKey)),
      server_(std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        Request seen = parse(request.path, request.target);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(seen);
            peakInFlight_ = std::max(peakInFlight_, ++inFlight_);
            peakInFlightByPath_[seen.path] =
                std::max(peakInFlightByPath_[seen.path], ++inFlightByPath_[seen.path]);
        }
        changed_.notify_all();
        Reply reply = seen.signatureValid ? replyFor(seen) : json(R"({"Error":"Forbidden"})", 403);
        if (reply.delaySeconds > 0) {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                              [this] { return stopping_; });
        }
        respond(reply, response);
        {
            // Counted before the reply goes out, so no query it causes can arrive before.
            std::lock_guard lock(mutex_);
            --inFlight_;
            --inFlightByPath_[seen.path];
            ++replied_;
        }
        changed_.notify_all();
    };
    server_->Get(kChangeIDPath, handle);
    server_->Get(kDataPath, handle);
    server_->new_task_queue = [this, connections] { return new CountingTaskQueue(*this, connections); };
    if (connections == Connections::onePerRequest) {
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_->set_keep_alive_max_count(1);
    } else {
        // Replies go out at once, and idle connections end soon after the server stops.
        server_->set_tcp_nodelay(true);
        server_->set_keep_alive_max_count(1000);
        server_->set_keep_alive_timeout(1);
    }
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// The order matters. Setting the flag under the mutex and notifying ends delayed replies, then the
// server stops, then the thread is joined while the members the handler uses still exist. Without
// the notification, the join could last as long as the longest delay.
CompanionServer::~CompanionServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void CompanionServer::respond(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    if (reply.ending == Reply::Ending::complete) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    response.set_content_provider(reply.declaredLength, reply.contentType,
                                  [this, reply](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(reply.body.data(), reply.body.size());
                                      if (reply.ending == Reply::Ending::stall) {
                                          std::unique_lock lock(mutex_);
                                          changed_.wait(lock, [this] { return stopping_; });
                                      }
                                      return false;  // the connection closes with the body unfinished
                                  });
}

void CompanionServer::countConnection(int change) {
    std::lock_guard lock(mutex_);
    connections_ = static_cast<std::size_t>(static_cast<long>(connections_) + change);
    peakConnections_ = std::max(peakConnections_, connections_);
}

std::size_t CompanionServer::peakRequestsInFlight() const {
    std::lock_guard lock(mutex_);
    return peakInFlight_;
}

std::size_t CompanionServer::peakRequestsInFlight(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = peakInFlightByPath_.find(path);
    return it == peakInFlightByPath_.end() ? 0 : it->second;
}

std::size_t CompanionServer::peakConnections() const {
    std::lock_guard lock(mutex_);
    return peakConnections_;
}

// Replaces the standing reply; queued replies and a maker with turns left still come first.
void CompanionServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void CompanionServer::queueReply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    queued_[path].push_back(std::move(reply));
}

// Picks the reply in a fixed order: the oldest queued one, then the maker while it is under its
// limit, then the standing reply, then "{}".
CompanionServer::Reply CompanionServer::replyFor(const Request& request) {
    std::lock_guard lock(mutex_);
    auto& queue = queued_[request.path];
    if (!queue.empty()) {
        Reply reply = std::move(queue.front());
        queue.pop_front();
        return reply;
    }
    auto maker = makers_.find(request.path);
    // With a limit of 2 the maker is called with 0 and then 1, and later requests get the standing
    // reply. It runs while mutex_ is held, so it must not call methods of this server that lock,
    // or it would deadlock.
    if (maker != makers_.end() && maker->second.used < maker->second.limit)
        return maker->second.make(maker->second.used++);
    auto it = replies_.find(request.path);
    return it != replies_.end() ? it->second : json("{}");
}

void CompanionServer::setReplyMaker(const std::string& path, std::function<Reply(std::size_t)> maker,
                                    std::size_t limit) {
    std::lock_guard lock(mutex_);
    // Setting a maker again starts its count at 0. Queued replies do not advance that count.
    makers_[path] = Maker{std::move(maker), limit, 0};
}

std::vector<CompanionServer::Request> CompanionServer::requests() const {
    // Returns a copy made under the lock, since the handler may append to the vector at any
    // moment.
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t CompanionServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t CompanionServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.path == path;
    return n;
}

// `count` is the total since the server was created, not the number of new requests. Returns false
// if the time runs out first.
bool CompanionServer::waitForRequests(std::size_t count, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return requests_.size() >= count; });
}

std::size_t CompanionServer::repliedCount() const {
    std::lock_guard lock(mutex_);
    return replied_;
}

bool CompanionServer::waitForReplies(std::size_t count, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return replied_ >= count; });
}

// Binds to port 0 so that the system picks a free port, reads the number back and closes the
// socket without ever listening. Returns 0 if either step fails.
int CompanionServer::closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The inner hash goes into the outer one as Base64 text, followed by the long key. Changing the
// order of the keys or using raw digest bytes would change every signature.
std::string CompanionServer::clientSignature(const std::string& identifier) const {
    return base64MD5(base64MD5(identifier + shortKey_) + longKey_);
}

std::string CompanionServer::querySignature(const std::string& clientSignature, const std::string& identifier,
                                            const std::string& timeStamp) const {
    // The text is laid out like that part of the query, "&" signs included, but with unencoded
    // values and the short key at the end.
    return base64MD5("&s=" + clientSignature + "&id=" + identifier + "&d=" + timeStamp + shortKey_);
}

// The query must be exactly screen, s, id, d and h, in that order.
CompanionServer::Request CompanionServer::parse(const std::string& path, const std::string& target) const {
    Request request;
    request.path = path;
    const auto mark = target.find('?');
    request.query = mark == std::string::npos ? "" : target.substr(mark + 1);
    std::vector<std::pair<std::string, std::string>> items;
    std::size_t start = 0;
    // "<=" lets an empty query or a trailing "&" yield one empty item, which then fails the count
    // or name check. The loop ends because start moves one past the final end.
    while (start <= request.query.size()) {
        std::size_t end = request.query.find('&', start);
        if (end == std::string::npos) end = request.query.size();
        std::string item = request.query.substr(start, end - start);
        const auto equals = item.find('=');
        if (equals == std::string::npos) {
            items.emplace_back(item, "");
        } else {
            // Split at the first "=", so the "==" that ends a Base64 signature stays in the value.
            items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        }
        start = end + 1;
    }
    const char* order[] = {"screen", "s", "id", "d", "h"};
    // These early returns leave signatureValid false, so a query with a missing, extra or
    // misplaced item is refused with 403 though its path and raw query are recorded.
    if (items.size() != 5) return request;
    for (int i = 0; i < 5; ++i) {
        if (items[i].first != order[i]) return request;
    }
    request.screen = items[0].second;
    const std::string s = percentDecoded(items[1].second);
    request.identifier = percentDecoded(items[2].second);
    request.timeStamp = percentDecoded(items[3].second);
    const std::string h = percentDecoded(items[4].second);
    // Both values are recomputed from the decoded identifier and time stamp, because signing
    // happens before percent-encoding.
    request.signatureValid = s == clientSignature(request.identifier) &&
                             h == querySignature(s, request.identifier, request.timeStamp);
    return request;
}

}  // namespace orvex::test
