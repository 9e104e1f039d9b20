#include "servers/FeedServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace orvex::test {

FeedServer::FeedServer() : server_(std::make_unique<httplib::Server>()) {
    // One request per connection: an idle kept-alive connection would hold the server's shutdown for
    // httplib's whole keep-alive time-out.
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        bool found = false;
        Reply reply = nextReply(request.path, found);
        if (!found) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        if (reply.delaySeconds > 0 && !waitUnlessStopping(reply.delaySeconds)) return;
        if (reply.isHeld && !waitForReleaseUnlessStopping()) return;
        response.status = reply.status;
        if (!reply.location.empty()) response.set_header("Location", reply.location);
        if (reply.endlessChunkBytes == 0) {
            response.set_content(reply.body, reply.contentType.c_str());
            return;
        }
        response.set_chunked_content_provider(
            reply.contentType,
            [this, reply, sentPrefix = false](std::size_t, httplib::DataSink& sink) mutable {
                {
                    std::lock_guard lock(mutex_);
                    if (isStopping_) return false;
                }
                if (!sentPrefix) {
                    sentPrefix = true;
                    if (!reply.body.empty()) return sink.write(reply.body.data(), reply.body.size());
                }
                std::string chunk(reply.endlessChunkBytes, ' ');
                return sink.write(chunk.data(), chunk.size());
            });
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0) << "the feed server cannot bind to 127.0.0.1";
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // listen_after_bind() has started once the server reports it runs; the socket accepts already.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port_ > 0 && !server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

FeedServer::~FeedServer() {
    {
        std::lock_guard lock(mutex_);
        isStopping_ = true;
    }
    stoppingOrReleased_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string FeedServer::url(const std::string& path) const {
    // `path` must bring its own leading slash.
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FeedServer::serve(const std::string& path, Reply reply) {
    serveSequence(path, {std::move(reply)});
}

void FeedServer::serveSequence(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    // Replaces whatever is left of an earlier sequence; the request counts carry on.
    replies_[path] = std::move(replies);
}

void FeedServer::serveFixture(const std::string& path, const std::string& fixtureName,
                              const std::string& contentType) {
    serve(path, Reply::document(fixture(fixtureName), contentType));
}

void FeedServer::releaseHeld() {
    {
        std::lock_guard lock(mutex_);
        isReleased_ = true;
    }
    stoppingOrReleased_.notify_all();
}

std::size_t FeedServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

std::size_t FeedServer::totalRequests() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [path, count] : requests_) total += count;
    return total;
}

std::string FeedServer::fixture(const std::string& name) {
    // Binary mode keeps the bytes of the fixture as they are. A missing file fails the test and
    // yields an empty string.
    std::ifstream file(std::string(ORVEX_FIXTURES_DIR) + "/feeds/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing fixture " << name;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

FeedServer::Reply FeedServer::nextReply(const std::string& path, bool& found) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests answered with 404 are included.
    ++requests_[path];
    auto it = replies_.find(path);
    found = it != replies_.end() && !it->second.empty();
    if (!found) return {};
    Reply reply = it->second.front();
    // The last reply stays in the list and repeats: for A, B the requests get A, B, B and so on.
    // An empty list counts as not found.
    if (it->second.size() > 1) it->second.erase(it->second.begin());
    return reply;
}

bool FeedServer::waitUnlessStopping(double seconds) {
    std::unique_lock lock(mutex_);
    return !stoppingOrReleased_.wait_for(lock, std::chrono::duration<double>(seconds),
                                         [this] { return isStopping_; });
}

bool FeedServer::waitForReleaseUnlessStopping() {
    std::unique_lock lock(mutex_);
    stoppingOrReleased_.wait(lock, [this] { return isStopping_ || isReleased_; });
    return !isStopping_;
}

}  // namespace orvex::test
