#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "coregraphics/CGImage.h"

namespace coregraphics {

// A caller's bound on the images it takes, within an image's own limits. An image refused for
// its size leaves the size it declares here, so the caller can say why.
struct ImageDecodeLimits {
    int maxSide = CGImage::kMaxSide;
    struct Size {
        std::int64_t width = 0, height = 0;
    };
    std::optional<Size> refusedSize;

    // Checks a size an image declares, noting it when it is refused.
    bool accepts(std::int64_t width, std::int64_t height);
};

// Decodes the image file formats images are read from (PNG, JPEG, GIF, TIFF, WebP, BMP), told apart by
// their signatures. Anything else, a damaged file or a size beyond an image's limits gives
// nothing; the first frame of an animated image is used.
class ImageDecoder {
public:
    static std::optional<RGBAPixels> decode(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decode(const std::uint8_t* data, std::size_t size,
                                            ImageDecodeLimits& limits);
    // The image. Colour JPEGs (most artwork) decode straight into the image's own pixels; other formats
    // go through decode().
    static std::shared_ptr<CGImage> decodeImage(const std::uint8_t* data, std::size_t size);
    // Within the caller's limits: a larger image is refused from the size its header declares, before
    // any pixel is decoded.
    static std::shared_ptr<CGImage> decodeImage(const std::uint8_t* data, std::size_t size,
                                                ImageDecodeLimits& limits);

private:
    using Limits = ImageDecodeLimits;
    static std::optional<RGBAPixels> decodePNG(const std::uint8_t* data, std::size_t size, Limits& limits);
    static std::optional<RGBAPixels> decodeJPEG(const std::uint8_t* data, std::size_t size, Limits& limits);
    static std::optional<RGBAPixels> decodeGIF(const std::uint8_t* data, std::size_t size, Limits& limits);
    static std::optional<RGBAPixels> decodeTIFF(const std::uint8_t* data, std::size_t size, Limits& limits);
    static std::optional<RGBAPixels> decodeWebP(const std::uint8_t* data, std::size_t size, Limits& limits);
    static std::optional<RGBAPixels> decodeBMP(const std::uint8_t* data, std::size_t size, Limits& limits);
};

}  // namespace coregraphics
