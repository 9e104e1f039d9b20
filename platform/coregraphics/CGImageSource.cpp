/*
 * Stores the encoded bytes and decodes them afresh on each createImageAtIndex call, so damaged
 * data shows up only there, as nullptr.
 */
#include "coregraphics/CGImageSource.h"

#include "coregraphics/ImageDecoder.h"

namespace coregraphics {

std::shared_ptr<CGImageSource> CGImageSource::createWithData(std::vector<std::uint8_t> data) {
    if (data.empty()) return nullptr;
    return std::shared_ptr<CGImageSource>(new CGImageSource(std::move(data)));
}

std::shared_ptr<CGImage> CGImageSource::createImageAtIndex(std::size_t index) const {
    if (index != 0) return nullptr;
    return ImageDecoder::decodeImage(data_.data(), data_.size());
}

}  // namespace coregraphics
