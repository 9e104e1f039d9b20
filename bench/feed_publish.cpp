// A 1,000-item RSS feed (about 1.5 MB, item descriptions with markup) from its bytes to the JSON text
// set on the composition's feed input: parse, HTML reading of every description, the information
// structure, JSON writing and the main-queue hand-off that sets the input.
//
//   feed_publish --write-feed=FILE   writes the generated feed and exits (for bench/feedparser_peer.py)
//   feed_publish --peer=bench/feedparser_peer.py
//                                    runs the peer on the same feed before and after the benchmarks, side
//                                    by side on the same machine, and prints how many times faster the
//                                    whole road is than the peer's parse
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "View/OrvexView.h"
#include "feedkit/FeedParser.h"
#include "foundation/HTMLReader.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSStringEncoding.h"
#include "quartz/QCView.h"

namespace {

// Builds the feed from the item number alone, without randomness or the clock, so every process
// gets the same bytes and the peer reads the same document as the benchmarks.
std::string generatedFeed(int items) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n<title>Benchmark Ledger</title>\n"
        "<link>https://bench.example.invalid/</link>\n<description>Generated "
        "&lt;b&gt;headlines&lt;/b&gt;</description>\n"
        "<pubDate>Tue, 03 Jun 2025 14:00:00 +0000</pubDate>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        feed += "<item>\n<title>Headline number " + n + ": the council meets again</title>\n";
        feed += "<link>https://bench.example.invalid/2025/06/03/story-" + n + "</link>\n";
        feed +=
            "<guid isPermaLink=\"false\">bench-" + n + "</guid>\n<dc:creator>Desk " + n + "</dc:creator>\n";
        // CDATA carries the markup literally, so the parser hands on HTML with its own tags and
        // entities for the HTML reader to work through. The channel's description above uses
        // escaped tags instead.
        feed += "<description><![CDATA[<p>Story <b>" + n +
                "</b> opens with a paragraph of ordinary news text &amp; an "
                "<a href=\"https://bench.example.invalid/" +
                n +
                "\">inline link</a>, then goes on for a while "
                "so that the description is about as long as a real one.</p>";
        feed +=
            "<p>A second paragraph quotes somebody: &ldquo;We will see what happens&rdquo;, and adds "
            "<em>emphasis</em>, <strong>strong words</strong> and an entity or two &mdash; like this.</p>"
            "<ul><li>First point of the story</li><li>Second point, with <i>italics</i></li>"
            "<li>Third point</li></ul><p>Closing words, a date, a place, and the reporter's name: Desk " +
            n +
            ".</p><p>More text to reach the usual length of a news item's summary in a real feed, "
            "which is often a few hundred characters of HTML with some markup.</p>"
            "<blockquote><p>&ldquo;A longer quotation from one of the people in the story, set apart as "
            "a block, with a <a href=\"https://bench.example.invalid/people/" +
            n +
            "\">link to their "
            "page</a> and a few <code>inline</code> words &amp; symbols &lt;like these&gt;.&rdquo;</p>"
            "</blockquote><p>And a last paragraph with <span class=\"note\">a note</span>, a "
            "<br/>line break and the end of the story.</p>]]></description>\n";
        // Hours stay within 10 to 19 and minutes within 10 to 59, so both have two digits without
        // padding. Item 123 gets 13:33:00. The times repeat every 50 items.
        feed += "<pubDate>Tue, 03 Jun 2025 " + std::to_string(10 + i % 10) + ":" +
                std::to_string(10 + i % 50) + ":00 +0000</pubDate>\n</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// Generated once on first use and then shared, so no benchmark times the generating and all see
// one document.
const std::string& benchmarkFeed() {
    static const std::string feed = generatedFeed(1000);
    return feed;
}

// The whole road, as the view's main queue runs it once the document has arrived.
void BytesToFeedInput(benchmark::State& state) {
    const std::string& document = benchmarkFeed();
    // The view is made without a frame and gets its composition by hand below, so the fixture's
    // feed input is the one that receives the text.
    auto view = std::make_shared<OrvexView>();
    auto composition = std::make_shared<quartz::QCView>(appkit::NSMakeRect(0, 0, 640, 480));
    if (!composition->loadCompositionFromFile(ORVEX_FIXTURES_DIR "/compositions/FeedHeadlines.qtz")) {
        state.SkipWithError("the composition fixture does not load");
        return;
    }
    view->setViewQuartzComposition(composition);
    std::size_t sent = 0;
    for (auto _ : state) {
        feedkit::FeedParser::Result result = feedkit::FeedParser::parse(document);
        // std::get throws if the parser returned anything but an RSS feed, so a failed parse stops
        // the program instead of being timed.
        view->didReceiveRSSFeed(std::get<feedkit::RSSFeed>(result));
        // The input is set by work queued on the main run loop. Without this pass the read below
        // would not see this iteration's text and the hand-off would be missing from the timing.
        foundation::NSRunLoop::mainRunLoop().runDue();
        sent = composition->valueForInputKey("Vistrel_RSS_Feed").stringPtr()->size();
    }
    state.counters["json_bytes"] = static_cast<double>(sent);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
// The repetition count becomes part of the reported name, repeats:9. MedianKeeper looks for that
// exact name, so a change here has to be made there as well.
BENCHMARK(BytesToFeedInput)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The parse alone, the part the global queue does.
void ParseOnly(benchmark::State& state) {
    const std::string& document = benchmarkFeed();
    for (auto _ : state) benchmark::DoNotOptimize(feedkit::FeedParser::parse(document));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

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

// Keeps the median of BytesToFeedInput while reporting as usual.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    // The library calls this with each batch of results. The aggregates arrive as runs of their
    // own, and the median is told apart by its full name.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.benchmark_name() == "BytesToFeedInput/repeats:9_median")
                median_ = run.GetAdjustedRealTime();  // in the benchmark's unit, ms
        // Hands every batch on unchanged, so the console shows what it would without this class.
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> median() const { return median_; }

private:
    // Stays empty when a filter leaves BytesToFeedInput out, and main then prints no comparison.
    std::optional<double> median_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* peer = nullptr;
    // The program's own options are handled before benchmark::Initialize sees the command line.
    // What is left in argv belongs to the library.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-feed=", 13) == 0) {
            // The 13 skips the option's own letters, leaving the file name. The stream is a
            // temporary, so the file is written out and closed by the end of this statement.
            std::ofstream(argv[i] + 13, std::ios::binary) << benchmarkFeed();
            return 0;
        }
        if (std::strncmp(argv[i], "--peer=", 7) == 0) {
            peer = argv[i] + 7;
            // Closes the gap by moving the later arguments down one place. The index then steps
            // back so the one that moved in is looked at too: with --peer=x at 1 and a filter at
            // 2, the filter lands at 1 and is examined next.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    const std::string feedFile = "/tmp/feed_publish-" + std::to_string(getpid()) + ".xml";
    std::optional<double> before;
    if (peer != nullptr) {
        // The temporary stream is closed at the end of the statement, so the whole feed is on disk
        // before the peer opens it.
        std::ofstream(feedFile, std::ios::binary) << benchmarkFeed();
        before = peerMedian(peer, feedFile);
    }
    benchmark::Initialize(&argc, argv);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (peer != nullptr) {
        // The second peer run shows whether the machine's speed drifted while the benchmarks ran.
        // The feed file is needed until it ends and is removed right after.
        const std::optional<double> after = peerMedian(peer, feedFile);
        std::remove(feedFile.c_str());
        // All three medians are needed. The ratio uses the faster of the peer's two, which gives
        // the smaller advantage: 600 and 580 ms against 20 ms print 29.0x.
        if (before && after && reporter.median())
            std::printf(
                "BytesToFeedInput %.1f ms against the peer's %.1f ms (before) and %.1f ms (after): %.1fx\n",
                *reporter.median(), *before, *after, std::min(*before, *after) / *reporter.median());
    }
    return 0;
}
