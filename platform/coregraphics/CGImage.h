#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct _cairo_surface;

namespace coregraphics {

// 8-bit RGBA pixels, not premultiplied, rows top to bottom.
struct RGBAPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// An immutable bitmap: 8 bits per component, 32 bits per pixel, premultiplied, rows top to bottom.
class CGImage {
public:
    // Takes a reference on the surface, which nobody may draw into afterwards.
    explicit CGImage(_cairo_surface* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    // Largest side and pixel count an image may have; larger requests are refused.
    static constexpr int kMaxSide = 32767;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
    static bool isAcceptableSize(std::int64_t width, std::int64_t height);
    // An image of the given pixels; nullptr when they are inconsistent or the size is refused.
    static std::shared_ptr<CGImage> imageWithPixels(const RGBAPixels& pixels);

    int width() const;
    int height() const;
    int bitsPerComponent() const { return 8; }
    int bitsPerPixel() const { return 32; }
    int bytesPerRow() const;
    _cairo_surface* cairoSurface() const { return surface_; }
    RGBAPixels rgbaPixels() const;

private:
    _cairo_surface* surface_;
};

// An image mask made of `samples`: their grey level acts as inverse alpha (black lets the image
// through, white hides it, grey in part). nullptr for no samples.
std::shared_ptr<CGImage> CGImageMaskCreate(const std::shared_ptr<CGImage>& samples);
// The image seen through the mask, which is stretched over the whole image. nullptr when either
// is missing.
std::shared_ptr<CGImage> CGImageCreateWithMask(const std::shared_ptr<CGImage>& image,
                                               const std::shared_ptr<CGImage>& mask);

}  // namespace coregraphics
