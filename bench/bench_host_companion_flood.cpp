// The host against a companion whose identifier changes with every reply, each reply carrying the
// packet with an artwork: the poll turns into back-to-back queries. Peak memory must stay near the
// idle host's whatever the run's length, and the host must end when its time is up. The second
// argument 1 runs the stand-in serving every connection at once, kept alive, as a companion that
// never makes a query wait for another would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "View/VistrelQuery.h"
#include "foundation/Base64.h"
#include "foundation/Value.h"
#include "servers/CompanionServer.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"

namespace {

using orvex::test::CompanionServer;

void companionFlood(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    const auto connections = state.range(1) ? CompanionServer::Connections::concurrentKeepAlive
                                            : CompanionServer::Connections::onePerRequest;
    std::ifstream art(std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/ArtworkEmpty.png",
                      std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
    const std::string artwork = foundation::Base64::encode(foundation::Value::Bytes(png.begin(), png.end()));
    for (auto _ : state) {
        orvex::test::TemporaryHome home;
        CompanionServer companion(VistrelQuery::builtInSigningKeys().shortKey,
                                  VistrelQuery::builtInSigningKeys().longKey, connections);
        auto flood = [&artwork](std::size_t serial) {
            return CompanionServer::json(R"({"ChangeID":"change-)" + std::to_string(serial) +
                                         R"(","Data":{"Name":"Track )" + std::to_string(serial) +
                                         R"(","Player State":"Playing","Artwork":")" + artwork + R"("}})");
        };
        companion.setReplyMaker(CompanionServer::kChangeIDPath, flood, 1000000);
        companion.setReplyMaker(CompanionServer::kDataPath, flood, 1000000);
        std::fprintf(stderr, "bench_host_companion_flood: the host runs %.0f s against the flood...\n",
                     seconds);
        std::fflush(stderr);
        const auto start = std::chrono::steady_clock::now();
        orvex::test::ChildProcess host(ORVEX_HOST_BINARY, {"--run-for", std::to_string(seconds)},
                                       {{"HOME", home.path()},
                                        {"XDG_CONFIG_HOME", home.configDir()},
                                        {"ORVEX_LOOPBACK_ONLY", "1"},
                                        {"ORVEX_COMPANION_PORT", std::to_string(companion.port())}});
        const auto status = host.wait(seconds + 60);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        const auto usage = host.resourceUsage();
        if (!status || *status != 0 || !usage) {
            state.SkipWithError(("the host did not end well: " + host.output()).c_str());
            return;
        }
        state.counters["requests"] = static_cast<double>(companion.requestCount());
        state.counters["requests_per_s"] = companion.requestCount() / wall;
        state.counters["overrun_s"] = wall - seconds;
        state.counters["peak_rss_MiB"] = usage->maxResidentKiB / 1024.0;
        state.counters["peak_connections"] = static_cast<double>(companion.peakConnections());
        state.counters["peak_in_flight"] = static_cast<double>(companion.peakRequestsInFlight());
    }
}

BENCHMARK(companionFlood)
    ->Args({5, 0})
    ->Args({60, 0})
    ->Args({30, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
