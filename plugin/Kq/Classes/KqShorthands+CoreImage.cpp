/*
 * Measures, resizes and tints AppKit images, and builds and combines Core Image images. The AppKit
 * half draws into new or copied images between lockFocus and unlockFocus, so its sources stay
 * unchanged. In the Core Image half, an unbounded overlay from createOverlay can be laid over a
 * picture by compositeSourceOver, which gives it bounds again, and nsImage wraps the result for
 * AppKit. Most failures come back as null or none, but resize answers an empty image.
 */
#include <algorithm>
#include <cmath>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "Kq/Classes/KqShorthands+CoreImage.h"
#include "appkit/NSCIImageRep.h"
#include "appkit/NSGraphics.h"
#include "coreimage/CIColor.h"
#include "coreimage/CIFilter.h"

namespace kq {

using appkit::NSImage;
using foundation::Value;

// Counts pixels, so it can differ from the image's own size: 100 points backed by 200 pixels
// measure 200.
std::optional<appkit::NSSize> tiffRepSize(const std::shared_ptr<NSImage>& image) {
    auto cg = tiffRepresentationCGImage(image);
    if (!cg) return std::nullopt;
    // A bitmap of a Quartz image has one point per pixel.
    return appkit::NSMakeSize(cg->width(), cg->height());
}

std::optional<TiffRepPixelSize> tiffRepPixelSize(const std::shared_ptr<NSImage>& image) {
    auto cg = tiffRepresentationCGImage(image);
    if (!cg) return std::nullopt;
    return TiffRepPixelSize{cg->width(), cg->height()};
}

std::shared_ptr<NSImage> resize(const std::shared_ptr<NSImage>& image, double w, double h) {
    if (!image) return nullptr;
    auto drawn = NSImage::initWithSize(appkit::NSMakeSize(w, h));
    drawn->lockFocus();
    // Proportions are not kept: 200 by 100 drawn into 50 by 50 shrinks the width four times and
    // the height twice.
    image->drawInRect(appkit::NSMakeRect(0, 0, w, h), appkit::NSRect{{0, 0}, image->size()},
                      appkit::NSCompositingOperationSourceOver, 1.0, false, Value());
    drawn->unlockFocus();
    auto tiff = drawn->TIFFRepresentation();
    auto decoded = tiff ? NSImage::initWithData(*tiff) : nullptr;
    // A failed encoding or decoding still gives an image, so callers recognise it by its zero
    // size; null means only that there was no input.
    return decoded ? decoded : NSImage::initWithSize(appkit::NSZeroSize);
}

std::shared_ptr<NSImage> tintImage(const std::shared_ptr<NSImage>& image,
                                   const std::shared_ptr<appkit::NSColor>& color) {
    if (!image) return nullptr;
    // Copied before the colour is checked, so the caller gets a separate image even when there is
    // nothing to tint.
    auto tinted = image->copy();
    if (!color) return tinted;
    tinted->lockFocus();
    color->set();
    // Source-in multiplies the colour by the alpha already there: a half-covered pixel under
    // opaque red becomes red at 0.5, under red of alpha 0.5 it becomes 0.25, and clear pixels stay
    // clear.
    appkit::NSRectFillUsingOperation(appkit::NSRect{{0, 0}, image->size()},
                                     appkit::NSCompositingOperationSourceIn);
    tinted->unlockFocus();
    return tinted;
}

std::shared_ptr<NSImage> nsImage(const std::shared_ptr<coreimage::CIImage>& image) {
    // The representation wraps the Core Image image, whose pixels are computed when it is drawn.
    auto rep = appkit::NSCIImageRep::initWithCIImage(image);
    auto result = NSImage::initWithSize(appkit::NSZeroSize);
    result->addRepresentation(rep);
    return result;
}

std::shared_ptr<coreimage::CIImage> compositeSourceOver(const std::shared_ptr<coreimage::CIImage>& background,
                                                        const std::shared_ptr<coreimage::CIImage>& image) {
    if (!background || !image) return nullptr;
    auto filter = coreimage::CIFilter::filterWithName(
        "CISourceOverCompositing", {{coreimage::kCIInputBackgroundImageKey, Value(background)},
                                    {coreimage::kCIInputImageKey, Value(image)}});
    auto output = filter ? filter->outputImage() : nullptr;
    // The filter's output covers both extents together. Without the crop, an image reaching to 150
    // over a background of 100 would widen the result, and an unbounded overlay would make it
    // infinite.
    return output ? output->imageByCroppingToRect(background->extent()) : nullptr;
}

std::shared_ptr<coreimage::CIImage> CIImageOrvex::createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                                std::optional<float> alpha) {
    const double a = alpha ? static_cast<double>(*alpha) : 0.5;
    auto tinted = color ? color->colorWithAlphaComponent(a) : nullptr;
    // Reached without a colour and also when the colour yields no version with that alpha, so
    // there is a colour for the generator either way.
    if (!tinted) tinted = appkit::NSColor::redColor()->colorWithAlphaComponent(a);
    auto ciColor = appkit::CIColorNSAppKitAdditions::initWithColor(tinted);
    auto filter = coreimage::CIFilter::filterWithName("CIConstantColorGenerator",
                                                      {{coreimage::kCIInputColorKey, Value(ciColor)}});
    return filter ? filter->outputImage() : nullptr;
}

std::shared_ptr<coreimage::CIImage> CIImageOrvex::createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                                float alpha) {
    // The explicit optional selects the main overload; a bare float would call this function
    // again.
    return createOverlay(color, std::optional<float>(alpha));
}

std::shared_ptr<coreimage::CIImage> CIImageOrvex::createOverlay(const std::shared_ptr<appkit::NSColor>& color,
                                                                const Value& alpha) {
    // No number becomes an empty optional, which the main overload turns into 0.5, and a number
    // that is not finite also gives 0.5. The clamp to 1e30 either way keeps the cast within the
    // float range; it does not limit alpha to 0 to 1, so 5 stays 5.
    auto number = alpha.number();
    return createOverlay(
        color, number
                   ? std::optional<float>(
                         std::isfinite(*number) ? static_cast<float>(std::clamp(*number, -1e30, 1e30)) : 0.5f)
                   : std::nullopt);
}

}  // namespace kq
