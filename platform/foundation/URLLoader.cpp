/*
 * Loads HTTP and HTTPS addresses in the background and passes each result to a completion handler.
 * load() queues a transfer and wakes the engine thread, which drives curl's multi handle: it
 * starts what is queued, lets the callbacks gather headers and body, and finishes what curl
 * reports as done. Results then go to a second thread that runs the handlers one at a time, so a
 * slow handler delays later handlers but not the network. A transfer has one owner at a time: the
 * queue, curl's private pointer, then finish().
 */
#include "foundation/URLLoader.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>

#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace foundation {

namespace {

using Completion = NSURLSessionDataTask::CompletionHandler;

// NSURLErrorDomain codes and the platform's descriptions of them.
struct URLError {
    long code;
    const char* description;
};
constexpr URLError kUnknown{-1, "unknown error"};
constexpr URLError kBadURL{-1000, "bad URL"};
constexpr URLError kTimedOut{-1001, "The request timed out."};
constexpr URLError kUnsupportedURL{-1002, "unsupported URL"};
constexpr URLError kCannotFindHost{-1003, "A server with the specified hostname could not be found."};
constexpr URLError kCannotConnectToHost{-1004, "Could not connect to the server."};
constexpr URLError kConnectionLost{-1005, "The network connection was lost."};
constexpr URLError kTooManyRedirects{-1007, "too many HTTP redirects"};
constexpr URLError kNotConnectedToInternet{-1009, "The Internet connection appears to be offline."};
constexpr URLError kDataTooLong{-1103, "resource exceeds maximum size"};
constexpr URLError kSecureConnectionFailed{
    -1200, "An SSL error has occurred and a secure connection to the server cannot be made."};
constexpr URLError kServerCertificateUntrusted{-1202, "The certificate for this server is invalid."};

std::shared_ptr<NSError> makeError(URLError error) {
    return std::make_shared<NSError>(NSURLErrorDomain, error.code, error.description);
}

URLError errorFor(CURLcode code, bool overCap) {
    // Tested first because a transfer that onBody() stops ends in curl with a write error, which
    // the switch would turn into the unknown error.
    if (overCap) return kDataTooLong;
    switch (code) {
        case CURLE_FILESIZE_EXCEEDED:
            return kDataTooLong;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kUnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return kBadURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return kCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return kTimedOut;
        case CURLE_TOO_MANY_REDIRECTS:
            return kTooManyRedirects;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return kConnectionLost;
        case CURLE_PEER_FAILED_VERIFICATION:
            return kServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return kSecureConnectionFailed;
        default:
            return kUnknown;
    }
}

bool isHTTPAddress(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Rounds up to whole milliseconds: 0.0015 s gives 2. The least result is 1, because curl reads 0
// as no timeout or its default one. The negated comparison also sends NaN to 1, and very large
// values, infinity included, are capped instead of converted.
long milliseconds(double seconds) {
    if (!(seconds > 0.001)) return 1;
    if (seconds > 1e9) return std::numeric_limits<long>::max() / 2;
    return static_cast<long>(std::ceil(seconds * 1000.0));
}

// Test programs set ORVEX_LOOPBACK_ONLY so that nothing they start, a built-in feed address included,
// ever sends traffic (not even a name look-up) beyond this machine.
bool loopbackOnly() {
    // Read once, so a later change of the environment has no effect. Unset, empty and "0" all
    // leave the limit off.
    static const bool only = [] {
        const char* value = std::getenv("ORVEX_LOOPBACK_ONLY");
        return value && *value && std::string_view(value) != "0";
    }();
    return only;
}

// Judges the host as written, before any name is looked up, using curl's own parser so that both
// see the same host. IPv6 hosts come back in brackets. The address really connected to is judged
// by openLoopbackSocket().
bool isLoopbackAddress(const std::string& url) {
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool loopback = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        std::string_view h(host);
        loopback = h == "localhost" || h == "[::1]" || h.rfind("127.", 0) == 0;
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return loopback;
}

// A connection to anything but loopback is refused while loopbackOnly() holds (redirects included).
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    if (!loopback) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

// Loopback is never sent through a proxy that the environment names.
const std::string& noProxyHosts() {
    static const std::string* hosts = [] {
        auto* s = new std::string("localhost,127.0.0.1,::1");
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value) {
                *s += ",";
                *s += value;
                break;
            }
        }
        return s;
    }();
    return *hosts;
}

// Blocks a body of unknown length is gathered in: each new one twice the last, up to the largest.
constexpr std::size_t firstBlockBytes = std::size_t{16} << 10;
constexpr std::size_t largestBlockBytes = std::size_t{4} << 20;

// The state of one request from load() to its completion. The curl callbacks hold its raw address,
// so it must stay at one place on the heap while the handle is in use.
struct Transfer {
    std::string url;
    NSURLSessionConfiguration configuration;
    Completion completion;
    CURL* easy = nullptr;
    // The body as it arrives, in blocks that are never moved, so a growing body is never copied
    // into a buffer twice its size; joined once at the end.
    std::vector<Value::Bytes> blocks;
    // Bytes over all blocks. It never exceeds maximumBodyBytes, which keeps the subtractions from
    // the cap in onBody() and makeRoom() from wrapping.
    std::size_t received = 0;
    bool overCap = false;
    NSHTTPURLResponse::Headers headers;

    // Room for the next bytes: the length the response declares when it is the first block, else a
    // block twice the last one's size, within the cap.
    void makeRoom(std::size_t length) {
        // Afterwards the last block has spare room for `length` bytes, so the insertion in
        // onBody() never reallocates. If the bytes do not fit, the rest of the old block stays
        // unused.
        if (!blocks.empty() && blocks.back().capacity() - blocks.back().size() >= length) return;
        std::size_t size = firstBlockBytes;
        if (blocks.empty()) {
            curl_off_t declared = -1;
            // The declared length is only a starting size: if more bytes arrive, further blocks
            // follow. curl reports -1 when the response declares none.
            if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
                declared > 0)
                size = static_cast<std::size_t>(
                    std::min<curl_off_t>(declared, static_cast<curl_off_t>(configuration.maximumBodyBytes)));
        } else {
            size = std::min(blocks.back().capacity() * 2, largestBlockBytes);
        }
        // With a cap of 100 KiB and full blocks of 16 and 32 KiB, doubling asks for 64, but only
        // 52 may still arrive, so 52 is reserved. onBody() has already checked that `length` fits
        // within the cap, so the result is never smaller than it.
        size = std::min(std::max(size, length), configuration.maximumBodyBytes - received);
        blocks.emplace_back().reserve(size);
    }

    // Empties the blocks, so it can be called only once. A single block is moved out without a
    // copy; no blocks at all give an empty body.
    Value::Bytes body() {
        if (blocks.size() == 1) return std::move(blocks.front());
        Value::Bytes joined;
        joined.reserve(received);
        for (auto& block : blocks) {
            joined.insert(joined.end(), block.begin(), block.end());
            // Swapping with an empty vector frees the block as soon as it is copied; clear() would
            // keep its memory.
            Value::Bytes().swap(block);
        }
        return joined;
    }
};

// Bodies are capped here: curl's own size limit cannot stop a body without a length (chunked).
std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Comparing with the room left, rather than adding to `received`, cannot overflow. Returning a
    // count other than `length` makes curl abort the transfer, and the blocks are freed at once
    // because an error carries no body.
    if (length > transfer->configuration.maximumBodyBytes - transfer->received) {
        transfer->overCap = true;
        std::vector<Value::Bytes>().swap(transfer->blocks);
        return 0;
    }
    // Here 0 equals the length, so curl carries on, and no block is created for nothing.
    if (length == 0) return 0;
    transfer->makeRoom(length);
    auto& block = transfer->blocks.back();
    block.insert(block.end(), bytes, bytes + length);
    transfer->received += length;
    return length;
}

// curl passes one complete header line per call, without a terminating NUL. Every path returns the
// full length, even for skipped lines, because anything else would abort the transfer.
std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    std::string_view line(bytes, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after a redirect or an interim status): only the last one's fields count.
        transfer->headers.clear();
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return length;
    std::string name(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // A repeated field is joined to the first: "A" and then "B" become "A, B".
    auto [it, inserted] = transfer->headers.emplace(std::move(name), std::string(value));
    if (!inserted) it->second.append(", ").append(value);
    return length;
}

// Runs blocks one at a time, in order, on its own thread.
class CallbackThread {
public:
    // The detached thread keeps `this`, so the object must live as long as the process. Starting
    // it in the constructor body means the mutex and the queue already exist.
    CallbackThread() {
        std::thread([this] { run(); }).detach();
    }

    void post(std::function<void()> block) {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        ready_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The condition also covers blocks posted before the wait began and wake-ups without a
            // cause.
            ready_.wait(lock, [this] { return !blocks_.empty(); });
            std::function<void()> block = std::move(blocks_.front());
            blocks_.pop_front();
            // Released while the block runs, so post() never waits for a handler and a handler may
            // start another load.
            lock.unlock();
            block();
            // Whatever the block holds is released here, before the next one runs.
            block = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> blocks_;
};

}  // namespace

struct URLLoader::Engine {
    Engine() {
        // Before curl initialises OpenSSL: no exit-time cleanup under transfers that are still running.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        // Started last, because run() uses the multi handle at once.
        std::thread([this] { run(); }).detach();
    }

    void add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(transfer));
        }
        // Ends the engine's current poll, or makes its next one return at once, so a transfer
        // queued just before the poll does not wait for its timeout.
        curl_multi_wakeup(multi);
    }

    // The way out for successes and failures alike. A body is given only without an error, while a
    // response may accompany either.
    void complete(std::unique_ptr<Transfer> transfer, std::shared_ptr<NSHTTPURLResponse> response,
                  std::shared_ptr<NSError> error) {
        std::optional<Value::Bytes> body;
        if (!error) body = transfer->body();
        callbacks.post([completion = std::move(transfer->completion), body = std::move(body),
                        response = std::move(response), error = std::move(error)]() mutable {
            completion(std::move(body), std::move(response), std::move(error));
        });
    }

    // Runs on the engine thread. Each early return still goes through complete(), so the handler
    // is told of the failure on the callback thread like any other result.
    void start(std::unique_ptr<Transfer> transfer) {
        if (!isHTTPAddress(transfer->url))
            return complete(std::move(transfer), nullptr, makeError(kUnsupportedURL));
        if (loopbackOnly() && !isLoopbackAddress(transfer->url))
            return complete(std::move(transfer), nullptr, makeError(kNotConnectedToInternet));
        CURL* easy = curl_easy_init();
        if (!easy) return complete(std::move(transfer), nullptr, makeError(kUnknown));
        if (loopbackOnly()) curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
        const NSURLSessionConfiguration& c = transfer->configuration;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        // curl can speak other protocols as well; the second list keeps a redirect from leaving
        // HTTP.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, c.maximumRedirects);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(c.timeoutIntervalForConnection));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(c.timeoutIntervalForResource));
        // Lets curl refuse a response whose declared length is over the cap; onBody() covers the
        // rest. The clamp keeps a huge cap from turning negative in the signed type.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::size_t>(
                             c.maximumBodyBytes, std::numeric_limits<curl_off_t>::max())));
        // Without this curl may use signals for timeouts, which does not suit a process with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxyHosts().c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Orvex");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        transfer->easy = easy;
        // On failure the multi handle has not taken the easy handle, and the unique_ptr still owns
        // the transfer, so both are dealt with here.
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            return complete(std::move(transfer), nullptr, makeError(kUnknown));
        }
        transfer.release();  // owned by the easy handle's private pointer until finish()
    }

    void finish(CURL* easy, CURLcode result) {
        Transfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        // Takes back the ownership that start() released.
        std::unique_ptr<Transfer> transfer(raw);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::shared_ptr<NSHTTPURLResponse> response;
        // A status of 0 means no response arrived, as when the host is not found, and the response
        // stays null. A 404 is a response without an error.
        if (status > 0) {
            response = std::make_shared<NSHTTPURLResponse>(effective ? effective : transfer->url, status,
                                                           std::move(transfer->headers));
        }
        // Only after the response is built: the effective URL is memory of the easy handle and
        // goes with it. The handle must also leave the multi handle before its cleanup.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        std::shared_ptr<NSError> error;
        if (result != CURLE_OK || transfer->overCap) error = makeError(errorFor(result, transfer->overCap));
        complete(std::move(transfer), std::move(response), std::move(error));
    }

    // One turn starts the queued transfers, lets curl move data, finishes what is done and then
    // sleeps.
    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> starting;
            {
                std::lock_guard lock(mutex);
                // The swap keeps the lock short: start() runs without it, so load() never waits
                // for curl.
                starting.swap(pending);
            }
            for (auto& transfer : starting) start(std::move(transfer));
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                // The result is passed by value, because removing the handle in finish()
                // invalidates the message.
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            // Returns on socket activity, a curl timer or a wake-up from add(), and after 1000 ms
            // at the latest.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    // Driven by the engine thread; other threads only call curl_multi_wakeup() on it, which curl
    // allows.
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> pending;
    CallbackThread callbacks;
};

URLLoader& URLLoader::shared() {
    // Never destroyed: its threads live as long as the process.
    static URLLoader* loader = new URLLoader();
    return *loader;
}

URLLoader::URLLoader() : engine_(std::make_unique<Engine>()) {}

// Returns without waiting for the network. Even an unusable address is reported through the
// completion handler on the callback thread, not to the caller here.
void URLLoader::load(std::string url, NSURLSessionConfiguration configuration, Completion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->url = std::move(url);
    transfer->configuration = configuration;
    transfer->completion = std::move(completion);
    engine_->add(std::move(transfer));
}

}  // namespace foundation
