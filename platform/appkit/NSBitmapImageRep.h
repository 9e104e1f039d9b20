#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "appkit/NSGeometry.h"
#include "appkit/NSImageRep.h"
#include "coregraphics/CGImage.h"

struct _cairo_surface;

namespace appkit {

using RGBAPixels = coregraphics::RGBAPixels;

// A bitmap representation: a Cairo image surface (32-bit, premultiplied) that images draw from and
// focus drawing draws into.
class NSBitmapImageRep : public NSImageRep {
public:
    // Largest side and pixel count a bitmap may have (an image's); larger requests are refused.
    static constexpr int kMaxSide = coregraphics::CGImage::kMaxSide;
    static constexpr std::int64_t kMaxPixels = coregraphics::CGImage::kMaxPixels;

    // A fully transparent bitmap; nullptr when the size is refused.
    static std::shared_ptr<NSBitmapImageRep> imageRepWithPixelsWide(int width, int height);
    // A new bitmap showing the same pixels as `other` without copying them: the first drawing into
    // either one (ensureOwnPixels) gives it a copy of its own first.
    static std::shared_ptr<NSBitmapImageRep> imageRepSharingPixels(const NSBitmapImageRep& other);
    static std::shared_ptr<NSBitmapImageRep> imageRepSharingPixels(const coregraphics::CGImage& image);
    // A bitmap holding the given pixels; nullptr when they are inconsistent or the size is refused.
    static std::shared_ptr<NSBitmapImageRep> imageRepWithPixels(const RGBAPixels& pixels);
    static bool isAcceptableSize(std::int64_t width, std::int64_t height) {
        return coregraphics::CGImage::isAcceptableSize(width, height);
    }
    // The pixels a side of `points` takes: the ceiling, after a side within float error of a whole number
    // is taken as that number (200.00000000000006 is 200); 0 for none, kMaxSide + 1 past the cap.
    static int pixelExtent(double points);
    // The pixels of the current context in `rect` (its points) while an image's focus is locked;
    // nullptr without a context or for a rectangle without pixels.
    static std::shared_ptr<NSBitmapImageRep> initWithFocusedViewRect(NSRect rect);
    // A bitmap of the pixels of a (Quartz) image surface; nullptr for none.
    static std::shared_ptr<NSBitmapImageRep> initWithCairoSurface(_cairo_surface* surface);
    // A new bitmap holding a copy of the image's pixels.
    static std::shared_ptr<NSBitmapImageRep> initWithCGImage(const coregraphics::CGImage& image);

    ~NSBitmapImageRep() override;
    int pixelsWide() const override;
    int pixelsHigh() const override;
    std::string description() const override;
    std::shared_ptr<NSBitmapImageRep> bitmapImageRep() const override;
    // A new bitmap with the same pixels and size, sharing nothing with this one.
    std::shared_ptr<NSBitmapImageRep> copy() const;
    // An image of a copy of the pixels; nullptr when they cannot be copied.
    std::shared_ptr<coregraphics::CGImage> CGImage() const;

    _cairo_surface* cairoSurface() const { return surface_; }
    // Before drawing into the pixels: when another bitmap or image still shows them, they become a
    // copy of this bitmap's own, so the others keep what they show.
    void ensureOwnPixels();
    RGBAPixels rgbaPixels() const;
    std::optional<std::vector<std::uint8_t>> PNGRepresentation() const;

private:
    explicit NSBitmapImageRep(_cairo_surface* surface);
    _cairo_surface* surface_;
};

}  // namespace appkit
