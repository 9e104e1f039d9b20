#pragma once

// Conversions between images and Core Image images, and a few Core Image shorthands.

#include <memory>
#include <optional>

#include "appkit/NSColor.h"
#include "appkit/NSGeometry.h"
#include "appkit/NSImage.h"
#include "coreimage/CIImage.h"
#include "foundation/Value.h"

namespace kq {

struct TiffRepPixelSize {
    int pixelsWide = 0;
    int pixelsHight = 0;
    bool operator==(const TiffRepPixelSize&) const = default;
};

// The size and the pixel size of the image's TIFF data; none when it has none or it cannot be decoded.
std::optional<appkit::NSSize> tiffRepSize(const std::shared_ptr<appkit::NSImage>& image);
std::optional<TiffRepPixelSize> tiffRepPixelSize(const std::shared_ptr<appkit::NSImage>& image);

// A new image of (w, h) holding the whole image stretched to it, decoded anew from TIFF data; an
// empty image of zero size when the drawing gives no pixels (a zero width or height).
std::shared_ptr<appkit::NSImage> resize(const std::shared_ptr<appkit::NSImage>& image, double w, double h);
// A copy of the image whose visible pixels take the colour, their coverage kept; the image itself is
// unchanged.
std::shared_ptr<appkit::NSImage> tintImage(const std::shared_ptr<appkit::NSImage>& image,
                                           const std::shared_ptr<appkit::NSColor>& color);

// A new image of zero size holding one Core Image representation of the image.
std::shared_ptr<appkit::NSImage> nsImage(const std::shared_ptr<coreimage::CIImage>& image);
// `image` laid over the receiver, cropped to the receiver's extent; nullptr when either is missing.
std::shared_ptr<coreimage::CIImage> compositeSourceOver(const std::shared_ptr<coreimage::CIImage>& background,
                                                        const std::shared_ptr<coreimage::CIImage>& image);

// The class members of the Core Image category.
struct CIImageOrvex {
    // One colour without bounds: the colour (red when there is none) at the alpha (0.5 when none).
    static std::shared_ptr<coreimage::CIImage> createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                             std::optional<float> alpha);
    // A plain alpha, which would otherwise convert to either of the others.
    static std::shared_ptr<coreimage::CIImage> createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                             float alpha);
    // The run-time entry: the alpha is a number object (nil for none), read as a 32-bit float.
    static std::shared_ptr<coreimage::CIImage> createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                             const foundation::Value& alpha);
};

}  // namespace kq
