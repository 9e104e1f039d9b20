// A companion reply whose artwork is a 1400 x 1400 JPEG (about 400 KB) from JSON bytes to the square
// artwork on a composition's inputs, next to decoding the same JPEG alone with libjpeg-turbo (the floor).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "View/OrvexView.h"
#include "appkit/NSImage.h"
#include "foundation/Base64.h"
#include "foundation/NSJSONSerialization.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverModule.h"

// Declared by hand with C linkage. The benchmark calls it for its effect on the process and drops
// the factory it returns.
extern "C" screensaver::ViewFactory ScreenSaverModulePrincipalClass(const char*, const char*);

namespace {

using foundation::Value;

// A photograph-like picture: smooth gradients with grain, so the JPEG has a realistic size.
std::vector<std::uint8_t> makeJPEG(int side, int quality) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
    // A fixed seed, and the standard fixes the generator's sequence, so the picture's pixels are
    // the same in every run.
    std::mt19937 noise(7);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * side + x) * 3];
            // One grain value from 0 to 23 is shared by the three channels of a pixel, so the
            // noise changes brightness more than hue.
            int grain = static_cast<int>(noise() % 24);
            // Red rises from left to right, green from top to bottom and blue along the diagonal.
            // At x = 1399 of 1400 the gradient gives 254. The mask keeps the low eight bits, so a
            // sum such as 254 + 23 = 277 is stored as 21.
            p[0] = static_cast<std::uint8_t>((x * 255 / side + grain) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y * 255 / side + grain) & 0xFF);
            p[2] = static_cast<std::uint8_t>(((x + y) * 127 / side + grain) & 0xFF);
        }
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // A null buffer of size zero tells jpeg_mem_dest to allocate and grow the output itself. The
    // caller then owns that memory and has to release it with free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) * side * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Pointer and size are final only after jpeg_finish_compress, so the copy is made here, before
    // the buffer is freed.
    std::vector<std::uint8_t> jpeg(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return jpeg;
}

// Encoded on first use and kept for the process. Both benchmarks work on the same bytes, which is
// what makes the bare decode a floor for the other.
const std::vector<std::uint8_t>& artworkJPEG() {
    static const auto jpeg = makeJPEG(1400, 80);
    return jpeg;
}

Value::Bytes replyBytes() {
    std::string json =
        R"({"ChangeID":"42","Data":{"Name":"Song","Artist":"Band","Album":"Record","Time":"3:45",)"
        R"("Player State":"Playing","Year":1999,"Track Artwork":")" +
        foundation::Base64::encode(artworkJPEG()) + "\"}}";
    return Value::Bytes(json.begin(), json.end());
}

void decodeJPEGAlone(benchmark::State& state) {
    const auto& jpeg = artworkJPEG();
    // Four bytes a pixel, 7,840,000 in all, allocated once so that the loop does not time the
    // allocation.
    std::vector<std::uint8_t> pixels(1400 * 1400 * 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Has to come after jpeg_read_header, which fills in the default output colour space, and
        // before jpeg_start_decompress, which acts on it. JCS_EXT_BGRA is an extension of
        // libjpeg-turbo and makes each row output_width * 4 bytes.
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &pixels[static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(decodeJPEGAlone)->Unit(benchmark::kMillisecond);

// Times the road from the reply's bytes to the composition's input: JSON parsing,
// setTrackDataFromPacket, and the run loop pass that follows it. The environment and the loop's
// clock are set before the view exists, so that it starts under them.
void packetToSquareArtworkInput(benchmark::State& state) {
    auto home = std::filesystem::temp_directory_path() / "orvex-bench-home";
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("ORVEX_COMPANION_PORT", "9", 1);  // a closed port: no companion takes part
    setenv("ORVEX_LOOPBACK_ONLY", "1", 1);   // the built-in feed address is never looked up
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    loop.setClock(std::make_shared<foundation::ManualClock>());
    ScreenSaverModulePrincipalClass("OrvexView", ORVEX_BUNDLE_DIR);
    auto defaults = foundation::NSUserDefaults::standardUserDefaults();
    const std::string still = std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/Cover Art Still.qtz";
    auto view = std::make_shared<OrvexView>()->initWithFrame(appkit::NSMakeRect(0, 0, 1280, 720), false);
    loop.runDue();
    // Replaces whatever composition the view began with by the still one, whose Artwork input is
    // the one checked and read below.
    view->viewQuartzComposition()->loadCompositionFromFile(still);
    const Value::Bytes reply = replyBytes();
    // Without the bundle's composition nothing reaches an input and the figure means nothing.
    {
        // An untimed trial of the same three steps as the timed loop. The input must hold an image
        // of exactly 1400 x 1400, the size of the JPEG, before anything is measured.
        Value json = foundation::NSJSONSerialization::JSONObjectWithData(reply, 0, nullptr);
        view->setTrackDataFromPacket(json["Data"]);
        loop.runDue();
        auto artwork = view->viewQuartzComposition()->valueForInputKey("Artwork").objectAs<appkit::NSImage>();
        if (!artwork || artwork->size() != appkit::NSMakeSize(1400, 1400)) {
            state.SkipWithError("the composition did not receive the square artwork");
            view->tearDown();
            loop.reset();
            return;
        }
    }

    for (auto _ : state) {
        Value json = foundation::NSJSONSerialization::JSONObjectWithData(reply, 0, nullptr);
        view->setTrackDataFromPacket(json["Data"]);
        // Runs the work that is due, so that the input read on the next line belongs to this
        // packet and the work is inside the timing.
        loop.runDue();
        benchmark::DoNotOptimize(view->viewQuartzComposition()->valueForInputKey("Artwork"));
    }
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    // The view goes first, while the loop it worked with is still in place; the reset then clears
    // the loop, which is shared by the whole process.
    view->tearDown();
    loop.reset();
    std::filesystem::remove_all(home);
}
BENCHMARK(packetToSquareArtworkInput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
