#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "coregraphics/CGImage.h"

namespace coregraphics {

// Encoded image data (PNG, JPEG, GIF, TIFF, WebP, BMP) from which images are decoded.
class CGImageSource {
public:
    // nullptr for no data or a format nobody reads.
    static std::shared_ptr<CGImageSource> createWithData(std::vector<std::uint8_t> data);
    // The image at `index` (these formats give one, index 0); nullptr otherwise or when damaged.
    std::shared_ptr<CGImage> createImageAtIndex(std::size_t index) const;

private:
    explicit CGImageSource(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    std::vector<std::uint8_t> data_;
};

}  // namespace coregraphics
