#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "appkit/NSBitmapImageRep.h"

namespace appkit {

// Decodes the image file formats NSImage reads (PNG, JPEG, GIF, TIFF, WebP, BMP), told apart by
// their signatures. Anything else, a damaged file or a size beyond NSBitmapImageRep's limits gives
// nothing; the first frame of an animated image is used.
class ImageDecoder {
public:
    static std::optional<RGBAPixels> decode(const std::uint8_t* data, std::size_t size);
    // The image as a bitmap. Colour JPEGs (most artwork) decode straight into the bitmap's own pixels;
    // other formats go through decode().
    static std::shared_ptr<NSBitmapImageRep> decodeBitmap(const std::uint8_t* data, std::size_t size);

private:
    static std::optional<RGBAPixels> decodePNG(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decodeJPEG(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decodeGIF(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decodeTIFF(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decodeWebP(const std::uint8_t* data, std::size_t size);
    static std::optional<RGBAPixels> decodeBMP(const std::uint8_t* data, std::size_t size);
};

}  // namespace appkit
