// What a body past the loader's cap costs: a loopback peer sends 100 MB without a length (closing the
// connection at the end) or an endless chunked body, and the load must fail near the 64 MiB cap. The
// counter peak_MiB is the growth of the process's peak resident memory during one load.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "foundation/NSURLSession.h"
#include "support/LoopbackListener.h"

namespace {

// VmRSS or VmHWM of this process, in kB.
long statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One connection at a time: reads the request, then sends the body until it is done or refused.
class FloodingPeer {
public:
    explicit FloodingPeer(bool chunked) : chunked_(chunked) {
        const auto listener = orvex::test::listenOnLoopback(4);
        fd_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodingPeer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/flood"; }

private:
    void serve() {
        while (!stopping_) {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            std::string head = chunked_ ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            const std::string block(64 << 10, 'x');
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", block.size());
            for (std::size_t sent = 0; open && (chunked_ || sent < 100'000'000); sent += block.size()) {
                if (chunked_) open = ::send(client, size, std::strlen(size), MSG_NOSIGNAL) > 0;
                open = open && ::send(client, block.data(), block.size(), MSG_NOSIGNAL) > 0;
                if (chunked_) open = open && ::send(client, "\r\n", 2, MSG_NOSIGNAL) > 0;
            }
            ::close(client);
        }
    }

    bool chunked_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void BM_RefusedBody(benchmark::State& state) {
    FloodingPeer peer(state.range(0) != 0);
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusField("VmRSS:");
        std::promise<long> done;
        foundation::NSURLSession::sharedSession()
            ->dataTaskWithURL(peer.url(),
                              [&done](std::optional<foundation::Value::Bytes>,
                                      std::shared_ptr<foundation::NSHTTPURLResponse>,
                                      std::shared_ptr<foundation::NSError> error) {
                                  done.set_value(error ? error->code() : 0);
                              })
            ->resume();
        if (done.get_future().get() != -1103) state.SkipWithError("the body was not refused");
        peak = std::max(peak, (statusField("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_RefusedBody)->ArgName("chunked")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
