// A simulated day of the view polling an absent companion on the manual clock: 172,800 ticks of the
// 0.5 s loop, each one's change query sent to a closed port and closed before the next tick. What
// counts is what stays behind, not how long it takes: the bytes the allocator holds for the process
// and the run loop's pending work, after a warm-up and then at each quarter of the day.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>

#include "View/OrvexView.h"
#include "dispatch/WorkerPool.h"
#include "foundation/NSRunLoop.h"
#include "servers/CompanionServer.h"
#include "support/CompanionPort.h"
#include "support/PluginEnvironment.h"

namespace {

constexpr long kTicksPerDay = 24L * 60 * 60 * 2;
constexpr long kWarmUpTicks = 2000;

double heldBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Until the tick's query has been closed on the main queue and no worker holds anything of it.
bool settled(orvex::test::PluginEnvironment& env, const OrvexView& view) {
    auto quiet = [&] { return !view.isDownloadScheduled() && !view.isDownloadInProgress(); };
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!env.run.waitFor(quiet)) return false;
        dispatch::WorkerPool::shared().waitIdle();
        if (quiet()) return true;
    }
    return false;
}

void pollDayWithoutCompanion(benchmark::State& state) {
    for (auto _ : state) {
        orvex::test::CompanionPort port(orvex::test::CompanionServer::closedPort());
        orvex::test::PluginEnvironment env;
        auto view = env.makeView();
        if (!view || !settled(env, *view)) {
            state.SkipWithError("the view did not start polling");
            return;
        }
        auto& loop = foundation::NSRunLoop::mainRunLoop();
        double warmBytes = 0, peakGrowth = 0;
        std::size_t warmPending = 0, peakPending = 0;
        for (long tick = 1; tick <= kTicksPerDay; ++tick) {
            env.run.advance(0.5);
            if (!settled(env, *view)) {
                state.SkipWithError(("a poll did not close at tick " + std::to_string(tick)).c_str());
                return;
            }
            if (tick == kWarmUpTicks) {
                warmBytes = heldBytes();
                warmPending = loop.pendingCount();
            }
            if (tick > kWarmUpTicks && tick % (kTicksPerDay / 4) == 0) {
                const double growth = heldBytes() - warmBytes;
                peakGrowth = std::max(peakGrowth, growth);
                peakPending = std::max(peakPending, loop.pendingCount());
                std::fprintf(stderr,
                             "bench_host_poll_day: %ld ticks, %+.0f bytes held since tick %ld, %zu pending\n",
                             tick, growth, kWarmUpTicks, loop.pendingCount());
            }
        }
        state.counters["ticks"] = static_cast<double>(kTicksPerDay);
        state.counters["bytes_held_after_warm_up"] = warmBytes;
        state.counters["bytes_growth_end_of_day"] = heldBytes() - warmBytes;
        state.counters["bytes_growth_peak"] = peakGrowth;
        state.counters["pending_after_warm_up"] = static_cast<double>(warmPending);
        state.counters["pending_peak"] = static_cast<double>(peakPending);
        view->tearDown();
    }
}
BENCHMARK(pollDayWithoutCompanion)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
