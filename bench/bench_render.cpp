// Cost of one frame of the built-in composition at full-HD size, and of the square artwork crop the
// feeder makes for compositions that ask for one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "appkit/NSImage.h"
#include "appkit/NSWindow.h"
#include "foundation/NSRunLoop.h"
#include "quartz/QCView.h"

namespace {

// Ends with a slash because file names are appended to it directly. ORVEX_BUNDLE_DIR has to be a
// string literal for the two parts to join.
const std::string kResources = ORVEX_BUNDLE_DIR "/Contents/Resources/";

// The window, the composition and the constant inputs are set up once, outside the timing. Each
// iteration then changes two inputs and lets the run loop do what has become due.
void BM_RenderFeedChronicleFrame(benchmark::State& state) {
    auto window = std::make_shared<appkit::NSWindow>(appkit::NSMakeRect(0, 0, 1920, 1080));
    auto view = std::make_shared<quartz::QCView>();
    window->setContentView(view);
    view->loadCompositionFromFile(kResources + "Vistrel Feed Chronicle.qtz");
    view->setValue(
        foundation::Value(appkit::NSImage::initWithContentsOfFile(kResources + "ArtworkEmpty.png")),
        "Artwork");
    view->setValue(foundation::Value("Midnight City Lights"), "Name");
    view->setValue(foundation::Value("The Long Weekend Orchestra"), "Artist");
    view->setValue(foundation::Value(R"({"Title":"Daily","Articles":[{"title":"One"},{"title":"Two"}]})"),
                   "Vistrel_RSS_Feed");
    view->startRendering();
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    std::int64_t i = 0;
    for (auto _ : state) {
        view->setValue(foundation::Value(++i), "Year");  // a change, so a frame is due
        // The text follows the counter, so this input differs from the last iteration's too and no
        // frame can reuse the old string.
        view->setValue(foundation::Value(std::to_string(i)), "Genre");
        loop.runDue();
    }
    // To be read against the iteration count: far fewer frames than iterations would mean that
    // some iterations timed a loop pass without drawing.
    state.counters["frames"] = static_cast<double>(view->renderedFrameCount());
}
BENCHMARK(BM_RenderFeedChronicleFrame)->Unit(benchmark::kMillisecond);

void BM_SquareCropOfArtwork(benchmark::State& state) {
    // The 640 x 480 source is made once, untimed. Filling 480 x 480 from it needs no scaling, as
    // the heights agree, and leaves 160 columns over.
    auto artwork =
        kq::resizeImageToFillSize(appkit::NSImage::initWithContentsOfFile(kResources + "ArtworkEmpty.png"),
                                  appkit::NSMakeSize(640, 480));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kq::resizeImageToFillSize(artwork, appkit::NSMakeSize(480, 480)));
    }
}
BENCHMARK(BM_SquareCropOfArtwork)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
