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

#include "LoopbackPeer.h"
#include "foundation/NSURLSession.h"

namespace {

// Sends the body until it is done or refused: 100 MB without a length, or chunks without end.
std::unique_ptr<orvex::bench::LoopbackPeer> floodingPeer(bool chunked) {
    return std::make_unique<orvex::bench::LoopbackPeer>("/flood", [chunked](int client) {
        const std::string head = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        bool open = orvex::bench::sendAll(client, head.data(), head.size());
        const std::string block(64 << 10, 'x');
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", block.size());
        for (std::size_t sent = 0; open && (chunked || sent < 100'000'000); sent += block.size()) {
            if (chunked) open = orvex::bench::sendAll(client, size, std::strlen(size));
            open = open && orvex::bench::sendAll(client, block.data(), block.size());
            if (chunked) open = open && orvex::bench::sendAll(client, "\r\n", 2);
        }
    });
}

void BM_RefusedBody(benchmark::State& state) {
    const auto peer = floodingPeer(state.range(0) != 0);
    double peak = 0;
    for (auto _ : state) {
        orvex::bench::resetPeak();
        const long before = orvex::bench::statusField("VmRSS:");
        std::promise<long> done;
        foundation::NSURLSession::sharedSession()
            ->dataTaskWithURL(peer->url(),
                              [&done](std::optional<foundation::Value::Bytes>,
                                      std::shared_ptr<foundation::NSHTTPURLResponse>,
                                      std::shared_ptr<foundation::NSError> error) {
                                  done.set_value(error ? error->code() : 0);
                              })
            ->resume();
        if (done.get_future().get() != -1103) state.SkipWithError("the body was not refused");
        peak = std::max(peak, (orvex::bench::statusField("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_RefusedBody)->ArgName("chunked")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
