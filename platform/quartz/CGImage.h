#pragma once

#include <memory>

#include "appkit/NSBitmapImageRep.h"

struct _cairo_surface;

namespace quartz {

// An immutable bitmap: 8 bits per component, 32 bits per pixel, premultiplied, rows top to bottom.
class CGImage {
public:
    // Takes a reference on the surface, which nobody may draw into afterwards.
    explicit CGImage(_cairo_surface* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    // A copy of the bitmap's pixels; nullptr for no bitmap.
    static std::shared_ptr<CGImage> imageWithBitmap(const appkit::NSBitmapImageRep* bitmap);

    int width() const;
    int height() const;
    int bitsPerComponent() const { return 8; }
    int bitsPerPixel() const { return 32; }
    int bytesPerRow() const;
    _cairo_surface* cairoSurface() const { return surface_; }
    // A new bitmap holding a copy of the pixels.
    std::shared_ptr<appkit::NSBitmapImageRep> bitmapCopy() const;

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

}  // namespace quartz
