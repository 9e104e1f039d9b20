/*
 * Wraps encoded image bytes and decodes them on request as a single image.
 */
#include "quartz/CGImageSource.h"

#include "appkit/ImageDecoder.h"

namespace quartz {

std::shared_ptr<CGImageSource> CGImageSource::createWithData(std::vector<std::uint8_t> data) {
    // Only emptiness is checked here; undecodable bytes surface later, as a null image.
    if (data.empty()) return nullptr;
    return std::shared_ptr<CGImageSource>(new CGImageSource(std::move(data)));
}

std::shared_ptr<coregraphics::CGImage> CGImageSource::createImageAtIndex(std::size_t index) const {
    // Index 0 is the only image offered.
    if (index != 0) return nullptr;
    auto bitmap = appkit::ImageDecoder::decodeBitmap(data_.data(), data_.size());
    return bitmap ? std::make_shared<coregraphics::CGImage>(bitmap->cairoSurface()) : nullptr;
}

}  // namespace quartz
