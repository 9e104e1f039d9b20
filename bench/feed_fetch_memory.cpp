// What one fetch of a large feed costs in memory: a loopback peer serves a feed of about 15 MB (RSS
// items with CDATA descriptions, or Atom entries with escaped HTML), and the view fetches it, parses
// it, reads every article's HTML and sets the JSON text on its composition, as a refresh does. The
// counter peak_MiB is the growth of the process's peak resident memory during that fetch, and
// peak_per_document its ratio to the document's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include "GeneratedFeeds.h"
#include "LoopbackPeer.h"
#include "View/OrvexView.h"
#include "feedkit/FeedParser.h"
#include "foundation/NSRunLoop.h"
#include "quartz/QCView.h"

namespace {

// Serves one document to every connection, one connection at a time.
std::unique_ptr<orvex::bench::LoopbackPeer> documentPeer(const std::string& document) {
    return std::make_unique<orvex::bench::LoopbackPeer>("/feed.xml", [&document](int client) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
                                 std::to_string(document.size()) + "\r\nConnection: close\r\n\r\n";
        if (orvex::bench::sendAll(client, head.data(), head.size()))
            orvex::bench::sendAll(client, document.data(), document.size());
    });
}

void oneFetch(benchmark::State& state, const std::string& document) {
    const auto peer = documentPeer(document);
    auto view = orvex::bench::viewShowingFeeds();
    if (!view) return state.SkipWithError("the composition fixture does not load");
    auto composition = view->viewQuartzComposition();
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    double peak = 0;
    for (auto _ : state) {
        composition->setValue(foundation::Value(), "Vistrel_RSS_Feed");
        view->setLastSentFeedJSON(foundation::Value());
        malloc_trim(0);  // freed memory of the last round goes back, so it does not hide this one's
        orvex::bench::resetPeak();
        const long before = orvex::bench::statusField("VmRSS:");
        view->loadRSSFeed(peer->url());
        const bool sent = loop.waitUntil(
            [&] { return composition->valueForInputKey("Vistrel_RSS_Feed").stringPtr() != nullptr; }, 60.0);
        if (!sent) {
            state.SkipWithError("the feed did not arrive");
            break;
        }
        peak = std::max(peak, (orvex::bench::statusField("VmHWM:") - before) / 1024.0);
    }
    view->tearDown();
    const double documentMiB = static_cast<double>(document.size()) / (1024.0 * 1024.0);
    state.counters["document_MiB"] = documentMiB;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_per_document"] = peak / documentMiB;
}

// The parse alone, from the document's bytes, for its share of the fetch.
void parseOnly(benchmark::State& state, const std::string& document) {
    double peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        orvex::bench::resetPeak();
        const long before = orvex::bench::statusField("VmRSS:");
        benchmark::DoNotOptimize(feedkit::FeedParser::parse(document));
        peak = std::max(peak, (orvex::bench::statusField("VmHWM:") - before) / 1024.0);
    }
    const double documentMiB = static_cast<double>(document.size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak;
    state.counters["peak_per_document"] = peak / documentMiB;
}

const std::string& largeRSSFeed() {
    static const std::string document = orvex::bench::generatedFeed(10000);
    return document;
}
const std::string& largeAtomFeed() {
    static const std::string document = orvex::bench::generatedAtomFeed(9000);
    return document;
}

void ParseOfALargeRSSFeed(benchmark::State& state) {
    parseOnly(state, largeRSSFeed());
}
BENCHMARK(ParseOfALargeRSSFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

void ParseOfALargeAtomFeed(benchmark::State& state) {
    parseOnly(state, largeAtomFeed());
}
BENCHMARK(ParseOfALargeAtomFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

// The main queue's share: the parsed feed's articles read, the structure built, written as JSON and set.
template <class Feed>
void deliveryOnly(benchmark::State& state, const std::string& document) {
    auto view = orvex::bench::viewShowingFeeds();
    if (!view) return state.SkipWithError("the composition fixture does not load");
    auto composition = view->viewQuartzComposition();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto feed = std::make_unique<Feed>(std::get<Feed>(feedkit::FeedParser::parse(document)));
        composition->setValue(foundation::Value(), "Vistrel_RSS_Feed");
        view->setLastSentFeedJSON(foundation::Value());
        malloc_trim(0);
        orvex::bench::resetPeak();
        const long before = orvex::bench::statusField("VmRSS:");
        state.ResumeTiming();
        if constexpr (std::is_same_v<Feed, feedkit::RSSFeed>) {
            view->didReceiveRSSFeed(*feed);
        } else {
            view->didReceiveAtomFeed(*feed);
        }
        feed.reset();
        foundation::NSRunLoop::mainRunLoop().runDue();
        peak = std::max(peak, (orvex::bench::statusField("VmHWM:") - before) / 1024.0);
    }
    const double documentMiB = static_cast<double>(document.size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak;
    state.counters["peak_per_document"] = peak / documentMiB;
}

void DeliveryOfALargeRSSFeed(benchmark::State& state) {
    deliveryOnly<feedkit::RSSFeed>(state, largeRSSFeed());
}
BENCHMARK(DeliveryOfALargeRSSFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

void DeliveryOfALargeAtomFeed(benchmark::State& state) {
    deliveryOnly<feedkit::AtomFeed>(state, largeAtomFeed());
}
BENCHMARK(DeliveryOfALargeAtomFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

void OneFetchOfALargeRSSFeed(benchmark::State& state) {
    oneFetch(state, largeRSSFeed());
}
BENCHMARK(OneFetchOfALargeRSSFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

void OneFetchOfALargeAtomFeed(benchmark::State& state) {
    oneFetch(state, largeAtomFeed());
}
BENCHMARK(OneFetchOfALargeAtomFeed)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
