// Artwork arrives as outside bytes: any of them must decode or give no image, never crash.
#include <cstdint>

#include "appkit/NSImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto image = appkit::NSImage::initWithData(data, size)) {
        auto pixels = image->rgbaPixels();
        (void)pixels;
    }
    return 0;
}
