// The host left idle for a minute on the built-in composition with the companion absent: CPU time per
// minute and peak memory, headless and in window mode on an X server of its own (Xvfb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace {

constexpr double kIdleSeconds = 60.0;

void hostIdle(benchmark::State& state, bool onScreen) {
    for (auto _ : state) {
        orvex::test::TemporaryHome home;
        std::unique_ptr<orvex::test::XvfbServer> server;
        std::map<std::string, std::string> environment{{"HOME", home.path()},
                                                       {"XDG_CONFIG_HOME", home.configDir()},
                                                       {"ORVEX_COMPANION_PORT", "9"},
                                                       {"ORVEX_LOOPBACK_ONLY", "1"},
                                                       {"XSCREENSAVER_WINDOW", ""}};
        std::vector<std::string> arguments{"--run-for", std::to_string(kIdleSeconds)};
        if (onScreen) {
            server = std::make_unique<orvex::test::XvfbServer>("1920x1080x24");
            if (!server->started()) {
                state.SkipWithError(server->error().c_str());
                return;
            }
            environment["DISPLAY"] = server->display();
            arguments.push_back("--window");
        }
        // A minute of silence otherwise: say what is running and for how long.
        const char* mode = onScreen ? "in a window" : "headless";
        std::fprintf(stderr, "bench_host_idle: the host idles %s for %.0f s...\n", mode, kIdleSeconds);
        std::fflush(stderr);
        const auto start = std::chrono::steady_clock::now();
        orvex::test::ChildProcess host(ORVEX_HOST_BINARY, arguments, environment);
        const auto status = host.wait(kIdleSeconds + 60);
        std::fprintf(stderr, "bench_host_idle: %s run done\n", mode);
        std::fflush(stderr);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        const auto usage = host.resourceUsage();
        if (!status || *status != 0 || !usage) {
            state.SkipWithError(("the host did not run: " + host.output()).c_str());
            return;
        }
        state.counters["cpu_s_per_min"] = usage->cpuSeconds * 60.0 / wall;
        state.counters["cpu_pct_of_core"] = 100.0 * usage->cpuSeconds / wall;
        state.counters["peak_rss_MiB"] = usage->maxResidentKiB / 1024.0;
    }
}

BENCHMARK_CAPTURE(hostIdle, headless, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(hostIdle, window, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
