// The host left idle for a minute on the built-in composition, headless and in window mode on an X
// server of its own (Xvfb), with the companion absent, and headless with a companion that answers every
// poll with the same change identifier: CPU time once started (the minute after the first seconds, which
// load the plug-in, its fonts and its composition), CPU time over the whole run, and peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "View/VistrelQuery.h"
#include "servers/CompanionServer.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace {

using orvex::test::CompanionServer;

// Seconds left to the host for loading before the first CPU sample. The idle figure leaves them
// out.
constexpr double kStartSeconds = 10.0;
constexpr double kIdleSeconds = 60.0;

enum class Mode { Headless, Window, HeadlessWithCompanion };

// One iteration is one complete host run. The mode decides what is set up around the host and
// which arguments and variables it gets; the sampling afterwards is the same for all three.
void hostIdle(benchmark::State& state, Mode mode) {
    for (auto _ : state) {
        orvex::test::TemporaryHome home;
        // Both helpers stay null in the modes that do not need them. They are declared before the
        // host and so destroyed after it, which keeps the display and the companion up for as long
        // as the host runs.
        std::unique_ptr<orvex::test::XvfbServer> server;
        std::unique_ptr<CompanionServer> companion;
        std::map<std::string, std::string> environment{{"HOME", home.path()},
                                                       {"XDG_CONFIG_HOME", home.configDir()},
                                                       {"ORVEX_COMPANION_PORT", "9"},
                                                       {"ORVEX_LOOPBACK_ONLY", "1"},
                                                       {"XSCREENSAVER_WINDOW", ""}};
        // The extra second keeps the host alive past the second CPU sample: it is told to run 10 +
        // 60 + 1 = 71 s and the sample is taken at 70 s.
        std::vector<std::string> arguments{"--run-for", std::to_string(kStartSeconds + kIdleSeconds + 1)};
        if (mode == Mode::Window) {
            server = std::make_unique<orvex::test::XvfbServer>("1920x1080x24");
            if (!server->started()) {
                state.SkipWithError(server->error().c_str());
                return;
            }
            environment["DISPLAY"] = server->display();
            arguments.push_back("--window");
        }
        if (mode == Mode::HeadlessWithCompanion) {
            companion = std::make_unique<CompanionServer>(VistrelQuery::builtInSigningKeys().shortKey,
                                                          VistrelQuery::builtInSigningKeys().longKey);
            // Fixed replies, unlike the flood benchmark's: the identifier is steady on both paths,
            // so after the first answer the host sees no change of track.
            companion->setReply(CompanionServer::kChangeIDPath,
                                CompanionServer::json(R"({"ChangeID":"steady"})"));
            companion->setReply(CompanionServer::kDataPath,
                                CompanionServer::json(R"({"ChangeID":"steady","Data":{"Name":"Song",)"
                                                      R"("Player State":"Playing"}})"));
            // Replaces the port set above, which the other two modes keep. The companion has to
            // exist first, since the port number comes from it.
            environment["ORVEX_COMPANION_PORT"] = std::to_string(companion->port());
        }
        // A minute of silence otherwise: say what is running and for how long.
        const char* name = mode == Mode::Window     ? "in a window"
                           : mode == Mode::Headless ? "headless"
                                                    : "headless, companion answering";
        std::fprintf(stderr, "bench_host_idle: the host idles %s for %.0f s...\n", name,
                     kStartSeconds + kIdleSeconds);
        std::fflush(stderr);
        const auto start = std::chrono::steady_clock::now();
        orvex::test::ChildProcess host(ORVEX_HOST_BINARY, arguments, environment);
        // Both sleeps aim at a moment counted from start and not at a duration, so the time spent
        // starting the host or taking the first sample does not push the second one later.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kStartSeconds));
        const auto started = host.cpuSecondsSoFar();
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kStartSeconds + kIdleSeconds));
        const auto idled = host.cpuSecondsSoFar();
        // The host should end about a second after the last sample. The 60 s are a limit for one
        // that hangs, which then fails the check below.
        const auto status = host.wait(60);
        std::fprintf(stderr, "bench_host_idle: %s run done\n", name);
        std::fflush(stderr);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        const auto usage = host.resourceUsage();
        // The samples are tested as well as the exit: a host that died early may have left started
        // or idled empty, and both are dereferenced below.
        if (!status || *status != 0 || !usage || !started || !idled) {
            state.SkipWithError(("the host did not run: " + host.output()).c_str());
            return;
        }
        // CPU time used between the two samples as a share of one core: 0.6 s over the 60 s gives
        // 1.0.
        state.counters["idle_cpu_pct_of_core"] = 100.0 * (*idled - *started) / kIdleSeconds;
        state.counters["start_cpu_s"] = *started;
        // The same share over the whole run, so the loading at the start is in it. It is divided
        // by the measured wall time and not by the requested 71 s.
        state.counters["run_cpu_pct_of_core"] = 100.0 * usage->cpuSeconds / wall;
        state.counters["peak_rss_MiB"] = usage->maxResidentKiB / 1024.0;
        // Shows that the companion really was polled. Without replies this run would amount to the
        // plain headless one.
        if (companion) state.counters["polls_answered"] = static_cast<double>(companion->repliedCount());
    }
}

BENCHMARK_CAPTURE(hostIdle, headless, Mode::Headless)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(hostIdle, window, Mode::Window)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(hostIdle, headlessCompanionAnswering, Mode::HeadlessWithCompanion)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
