/*
 * Wraps a Core Image recipe as an image representation whose size and pixel counts come from the
 * recipe's extent without rendering it. The first request for a bitmap renders the recipe and
 * keeps the result, and later requests share those pixels. The reverse direction, from a bitmap to
 * a Core Image image, is here as well.
 */
#include "appkit/NSCIImageRep.h"

#include <cmath>
#include <cstdio>

#include "appkit/NSBitmapImageRep.h"
#include "coreimage/CIContext.h"
#include "coreimage/CIRecipe.h"

namespace appkit {

namespace {

// Passing this check also makes the casts to int in pixelsWide and pixelsHigh fit. Both sides are
// tested together, so an area that is too large reports 0 for each.
bool renderable(const coreimage::PixelArea& area) {
    return area.width > 0 && area.height > 0 && NSBitmapImageRep::isAcceptableSize(area.width, area.height);
}

}  // namespace

std::shared_ptr<NSCIImageRep> NSCIImageRep::imageRepWithCIImage(std::shared_ptr<coreimage::CIImage> image) {
    if (!image) return nullptr;
    const NSRect extent = image->extent();
    // An extent without a pixel area, such as an infinite one, becomes a zero size.
    const NSSize size = coreimage::CIRecipe::pixelArea(extent) ? extent.size : NSZeroSize;
    return std::shared_ptr<NSCIImageRep>(new NSCIImageRep(std::move(image), size));
}

std::shared_ptr<NSCIImageRep> NSCIImageRep::initWithCIImage(std::shared_ptr<coreimage::CIImage> image) {
    return imageRepWithCIImage(std::move(image));
}

NSCIImageRep::NSCIImageRep(std::shared_ptr<coreimage::CIImage> image, NSSize size)
    : NSImageRep(size), image_(std::move(image)), rendered_(std::make_unique<Rendered>()) {}

int NSCIImageRep::pixelsWide() const {
    auto area = coreimage::CIRecipe::pixelArea(image_->extent());
    return area && renderable(*area) ? static_cast<int>(area->width) : 0;
}

int NSCIImageRep::pixelsHigh() const {
    auto area = coreimage::CIRecipe::pixelArea(image_->extent());
    return area && renderable(*area) ? static_cast<int>(area->height) : 0;
}

std::shared_ptr<NSBitmapImageRep> NSCIImageRep::bitmapImageRep() const {
    // Checked before rendering, so an unbounded or oversized recipe does not reach the context.
    if (pixelsWide() == 0 || pixelsHigh() == 0) return nullptr;
    // The recipe is fixed, so it is rendered once; each caller gets the pixels shared, copied only
    // when it draws into them.
    std::call_once(rendered_->once, [this] {
        // Concurrent callers wait here for the one rendering. A null result counts as done, so it
        // is kept and not tried again. The const method can store it because it lives behind a
        // pointer.
        rendered_->image = coreimage::CIContext().createCGImage(*image_, image_->extent());
    });
    if (!rendered_->image) return nullptr;
    auto bitmap = NSBitmapImageRep::imageRepSharingPixels(*rendered_->image);
    // Restores the extent's size in points, which may be fractional where the pixel count is
    // whole.
    bitmap->setSize(size());
    return bitmap;
}

std::string NSCIImageRep::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "NSCIImageRep %p Size={%g, %g}", static_cast<const void*>(this),
                  size().width, size().height);
    return buffer;
}

// Builds the image on the bitmap's own surface rather than on a copy.
std::shared_ptr<coreimage::CIImage> CIImageNSAppKitAdditions::initWithBitmapImageRep(
    const NSBitmapImageRep& bitmap) {
    return coreimage::CIImage::imageWithCGImage(
        std::make_shared<coregraphics::CGImage>(bitmap.cairoSurface()));
}

}  // namespace appkit
