// A 1,000-item RSS feed (about 1.5 MB, item descriptions with markup) and a 1,000-entry Atom feed of
// the same articles as escaped HTML, from their bytes to the JSON text set on the composition's feed
// input: parse, HTML reading of every article, the information structure, JSON writing and the
// main-queue hand-off that sets the input.
//
//   feed_publish --write-feed=FILE        writes the generated RSS feed and exits (for
//                                         bench/feedparser_peer.py)
//   feed_publish --write-atom-feed=FILE   the same for the Atom feed
//   feed_publish --peer=bench/feedparser_peer.py
//                                    runs the peer on the same feeds before and after the benchmarks, side
//                                    by side on the same machine, and prints how many times faster the
//                                    whole road is than the peer's parse, for each feed
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "GeneratedFeeds.h"
#include "View/OrvexView.h"
#include "feedkit/FeedParser.h"
#include "foundation/HTMLReader.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSStringEncoding.h"
#include "quartz/QCView.h"

namespace {

const std::string& benchmarkFeed() {
    static const std::string feed = orvex::bench::generatedFeed(1000);
    return feed;
}

const std::string& benchmarkAtomFeed() {
    static const std::string feed = orvex::bench::generatedAtomFeed(1000);
    return feed;
}

// The whole road, as the view's main queue runs it once the document has arrived.
template <class Feed>
void bytesToFeedInput(benchmark::State& state, const std::string& document) {
    auto view = orvex::bench::viewShowingFeeds();
    if (!view) return state.SkipWithError("the composition fixture does not load");
    auto composition = view->viewQuartzComposition();
    std::size_t sent = 0;
    for (auto _ : state) {
        feedkit::FeedParser::Result result = feedkit::FeedParser::parse(document);
        if constexpr (std::is_same_v<Feed, feedkit::RSSFeed>) {
            view->didReceiveRSSFeed(std::get<Feed>(result));
        } else {
            view->didReceiveAtomFeed(std::get<Feed>(result));
        }
        foundation::NSRunLoop::mainRunLoop().runDue();
        sent = composition->valueForInputKey("Vistrel_RSS_Feed").stringPtr()->size();
    }
    state.counters["json_bytes"] = static_cast<double>(sent);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void BytesToFeedInput(benchmark::State& state) {
    bytesToFeedInput<feedkit::RSSFeed>(state, benchmarkFeed());
}
BENCHMARK(BytesToFeedInput)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void AtomBytesToFeedInput(benchmark::State& state) {
    bytesToFeedInput<feedkit::AtomFeed>(state, benchmarkAtomFeed());
}
BENCHMARK(AtomBytesToFeedInput)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The parse alone, the part the global queue does.
void ParseOnly(benchmark::State& state) {
    const std::string& document = benchmarkFeed();
    for (auto _ : state) benchmark::DoNotOptimize(feedkit::FeedParser::parse(document));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void AtomParseOnly(benchmark::State& state) {
    const std::string& document = benchmarkAtomFeed();
    for (auto _ : state) benchmark::DoNotOptimize(feedkit::FeedParser::parse(document));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(AtomParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The stages of BytesToFeedInput one by one, for their shares: every description's HTML reading, and
// the JSON writing of the finished structure.
void ReadEveryDescription(benchmark::State& state) {
    // Parsed once outside the loop, so only the HTML reading is timed.
    const auto feed = std::get<feedkit::RSSFeed>(feedkit::FeedParser::parse(benchmarkFeed()));
    for (auto _ : state) {
        for (const auto& item : feed.items) {
            // Dereferenced without a check, which holds because generatedFeed gives every item a
            // description.
            const std::string& html = *item.description;
            benchmark::DoNotOptimize(foundation::HTMLReader::plainText(
                reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
        }
    }
}
BENCHMARK(ReadEveryDescription)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void WriteFeedJSON(benchmark::State& state) {
    auto view = std::make_shared<OrvexView>();
    // Sends the feed through the view once and lets the queued work run, so that lastSentFeedJSON
    // has the finished structure. The loop then times nothing but its writing.
    view->didReceiveRSSFeed(std::get<feedkit::RSSFeed>(feedkit::FeedParser::parse(benchmarkFeed())));
    foundation::NSRunLoop::mainRunLoop().runDue();
    const foundation::Value info = view->lastSentFeedJSON();
    for (auto _ : state)
        benchmark::DoNotOptimize(foundation::NSJSONSerialization::dataWithJSONObject(info, 0, nullptr));
}
BENCHMARK(WriteFeedJSON)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One article's HTML reading, the main thread's share per article.
void ReadOneDescription(benchmark::State& state) {
    const auto feed = std::get<feedkit::RSSFeed>(feedkit::FeedParser::parse(benchmarkFeed()));
    const std::string& html = *feed.items.front().description;
    for (auto _ : state) {
        // Unlike ReadEveryDescription, which passes the string's bytes straight on, this one first
        // converts the text to NSUnicodeStringEncoding and has that conversion inside the timing.
        auto data = foundation::dataUsingEncoding(html, foundation::NSUnicodeStringEncoding);
        benchmark::DoNotOptimize(foundation::HTMLReader::plainText(*data));
    }
}
BENCHMARK(ReadOneDescription)->Unit(benchmark::kMicrosecond);

// The peer's median in milliseconds, from its last line ("... median 578.0 ms ..."); run without a shell.
std::optional<double> peerMedian(const char* script, const std::string& feedFile) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t child = fork();
    // In the child, standard output is pointed at the pipe. Both original descriptors are then
    // closed, as the duplicate is all the script needs.
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", script, feedFile.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise be written twice. The code 127 makes the parent
        // return an empty result.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or the read loop below would never see the end
    // of the output.
    close(out[1]);
    std::string text;
    char buffer[512];
    // The pipe is emptied before waitpid. In the other order a script that writes more than the
    // pipe holds would block, and the parent would wait for it forever.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // The failed fork is tested first, so waitpid is not called with -1, which would mean any
    // child. In that case the reads above ended at once, because no writer was left.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::cout << text;
    // Finds the first "median " in the whole output and skips its seven characters. strtod stops
    // at the first character that is not part of the number, so "median 578.0 ms" gives 578.0.
    const std::size_t at = text.find("median ");
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(text.c_str() + at + 7, nullptr);
}

// Keeps the medians of the whole-road benchmarks while reporting as usual.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const std::size_t at = name.find("/repeats:9_median");
            if (at != std::string::npos)
                medians_[name.substr(0, at)] = run.GetAdjustedRealTime();  // in the benchmark's unit, ms
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> median(const std::string& benchmark) const {
        auto found = medians_.find(benchmark);
        return found == medians_.end() ? std::nullopt : std::optional<double>(found->second);
    }

private:
    std::map<std::string, double> medians_;
};

// One feed the peer reads too: its whole-road benchmark and its bytes.
struct PeerComparison {
    const char* benchmark;
    const std::string& document;
    std::string file;
    std::optional<double> before;
};

}  // namespace

int main(int argc, char** argv) {
    const char* peer = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-feed=", 13) == 0) {
            std::ofstream(argv[i] + 13, std::ios::binary) << benchmarkFeed();
            return 0;
        }
        if (std::strncmp(argv[i], "--write-atom-feed=", 18) == 0) {
            std::ofstream(argv[i] + 18, std::ios::binary) << benchmarkAtomFeed();
            return 0;
        }
        if (std::strncmp(argv[i], "--peer=", 7) == 0) {
            peer = argv[i] + 7;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    const std::string prefix = "/tmp/feed_publish-" + std::to_string(getpid());
    std::vector<PeerComparison> comparisons;
    if (peer != nullptr) {
        comparisons.push_back({"BytesToFeedInput", benchmarkFeed(), prefix + "-rss.xml", std::nullopt});
        comparisons.push_back(
            {"AtomBytesToFeedInput", benchmarkAtomFeed(), prefix + "-atom.xml", std::nullopt});
        for (PeerComparison& c : comparisons) {
            std::ofstream(c.file, std::ios::binary) << c.document;
            c.before = peerMedian(peer, c.file);
        }
    }
    benchmark::Initialize(&argc, argv);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const PeerComparison& c : comparisons) {
        const std::optional<double> after = peerMedian(peer, c.file);
        std::remove(c.file.c_str());
        const std::optional<double> ours = reporter.median(c.benchmark);
        if (c.before && after && ours)
            std::printf("%s %.1f ms against the peer's %.1f ms (before) and %.1f ms (after): %.1fx\n",
                        c.benchmark, *ours, *c.before, *after, std::min(*c.before, *after) / *ours);
    }
    return 0;
}
