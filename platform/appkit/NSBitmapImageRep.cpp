/*
 * Keeps a bitmap as a Cairo image surface and makes such bitmaps from sizes, pixel data, other
 * surfaces or the focused drawing context. The constructor takes over one surface reference and
 * the destructor drops it, so two bitmaps can hold the same pixels when the second is built on an
 * added reference. Sharing stays invisible as long as ensureOwnPixels runs before anything draws
 * into a bitmap. A bitmap's size in points is separate from its pixel count: new bitmaps start
 * with one point per pixel, and code that knows better calls setSize afterwards.
 */
#include "appkit/NSBitmapImageRep.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "appkit/NSGraphicsContext.h"

namespace appkit {

namespace {

// Cairo hands over the PNG in pieces, so each call appends to the vector that PNGRepresentation
// passes as the closure.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int NSBitmapImageRep::pixelExtent(double points) {
    // Written as a negated comparison so that NaN gives 0 too.
    if (!(points > 0) || !std::isfinite(points)) return 0;
    // Returning early also keeps the later cast to int within range.
    if (points > kMaxSide) return kMaxSide + 1;
    // Sizes reach here through single-precision factors and trigonometry; a few float ulps of noise
    // must not cost a whole row of pixels and a resampled picture.
    const double whole = std::round(points);
    // The tolerance grows with the side: at 200 points it is about 0.000095, so 200.00005 gives
    // 200 while 200.01 gives 201. Below one point it stays at about 0.0000005, and a side smaller
    // than that gives 0.
    const double noise =
        4 * static_cast<double>(std::numeric_limits<float>::epsilon()) * std::max(1.0, points);
    const double extent = std::fabs(points - whole) <= noise ? whole : std::ceil(points);
    return static_cast<int>(extent);
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithPixelsWide(int width, int height) {
    if (!isAcceptableSize(width, height)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports a failed creation through an error surface rather than a null pointer, so the
    // status has to be asked for.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<NSBitmapImageRep>(new NSBitmapImageRep(surface));
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepSharingPixels(const NSBitmapImageRep& other) {
    // Flushing finishes pending drawing, so the shared memory holds the current pixels.
    cairo_surface_flush(other.surface_);
    auto rep =
        std::shared_ptr<NSBitmapImageRep>(new NSBitmapImageRep(cairo_surface_reference(other.surface_)));
    // The constructor sets the size to the pixel count; a 200-pixel bitmap shown at 100 points
    // would otherwise double in size.
    rep->setSize(other.size());
    return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepSharingPixels(
    const coregraphics::CGImage& image) {
    cairo_surface_flush(image.cairoSurface());
    return std::shared_ptr<NSBitmapImageRep>(
        new NSBitmapImageRep(cairo_surface_reference(image.cairoSurface())));
}

void NSBitmapImageRep::ensureOwnPixels() {
    // A count of 1 means this bitmap is the sole holder and can be drawn into as it is. A cairo_t
    // open on the surface holds a reference as well.
    if (cairo_surface_get_reference_count(surface_) <= 1) return;
    auto own = initWithCairoSurface(surface_);
    if (!own) return;
    // After the swap the temporary holds the shared surface and releases this bitmap's reference
    // to it on return. Only the surface changes hands, so the size in points stays.
    std::swap(surface_, own->surface_);
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithPixels(const RGBAPixels& pixels) {
    auto image = coregraphics::CGImage::imageWithPixels(pixels);
    return image ? imageRepSharingPixels(*image) : nullptr;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithCairoSurface(_cairo_surface* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    auto rep = imageRepWithPixelsWide(cairo_image_surface_get_width(surface),
                                      cairo_image_surface_get_height(surface));
    if (!rep) return nullptr;
    cairo_t* cr = cairo_create(rep->surface_);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(rep->surface_);
    return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithCGImage(const coregraphics::CGImage& image) {
    return initWithCairoSurface(image.cairoSurface());
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithFocusedViewRect(NSRect rect) {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context) return nullptr;
    cairo_t* cr = context->cairoContext();
    // The rectangle's corners in device pixels.
    double xs[4] = {rect.minX(), rect.maxX(), rect.minX(), rect.maxX()};
    double ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
    // Starting from infinities lets the first corner set all four bounds. All corners are needed
    // because under a rotation any of them may be the outermost.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::fmin(left, xs[i]), right = std::fmax(right, xs[i]);
        top = std::fmin(top, ys[i]), bottom = std::fmax(bottom, ys[i]);
    }
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return nullptr;
    const double width = std::round(right - left), height = std::round(bottom - top);
    // The negated test also refuses NaN, and capping at 1e9 keeps the conversion to an integer
    // defined for huge rectangles.
    if (!(width >= 1 && height >= 1) ||
        !isAcceptableSize(static_cast<std::int64_t>(std::fmin(width, 1e9)),
                          static_cast<std::int64_t>(std::fmin(height, 1e9)))) {
        return nullptr;
    }
    auto rep = imageRepWithPixelsWide(static_cast<int>(width), static_cast<int>(height));
    if (!rep) return nullptr;
    // The size stays in the context's points: a 100 by 50 rectangle under a scale of 2 gives 200
    // by 100 pixels with a size of 100 by 50.
    rep->setSize(rect.size);
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    cairo_t* copy = cairo_create(rep->surface_);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    // Shifts the target so that device pixel (left, top) lands on (0, 0). Whole offsets copy
    // pixels one to one, without resampling: a left of 30.4 shifts by -30.
    cairo_set_source_surface(copy, target, -std::round(left), -std::round(top));
    cairo_paint(copy);
    cairo_destroy(copy);
    cairo_surface_flush(rep->surface_);
    return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::bitmapImageRep() const {
    // Returns this same object, not a copy, so drawing into the result changes this bitmap. It
    // must be owned by a shared_ptr, which the private constructor and the factories ensure.
    return std::const_pointer_cast<NSBitmapImageRep>(
        std::static_pointer_cast<const NSBitmapImageRep>(shared_from_this()));
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::copy() const {
    cairo_surface_flush(surface_);
    auto rep = initWithCairoSurface(surface_);
    if (rep) rep->setSize(size());
    return rep;
}

std::shared_ptr<coregraphics::CGImage> NSBitmapImageRep::CGImage() const {
    // The image keeps its own reference on the copy's pixels once the copy is gone.
    auto own = copy();
    if (!own) return nullptr;
    return std::make_shared<coregraphics::CGImage>(own->cairoSurface());
}

NSBitmapImageRep::NSBitmapImageRep(_cairo_surface* surface)
    : NSImageRep(NSSize{static_cast<CGFloat>(cairo_image_surface_get_width(surface)),
                        static_cast<CGFloat>(cairo_image_surface_get_height(surface))}),
      surface_(surface) {}

NSBitmapImageRep::~NSBitmapImageRep() {
    cairo_surface_destroy(surface_);
}

int NSBitmapImageRep::pixelsWide() const {
    return cairo_image_surface_get_width(surface_);
}

int NSBitmapImageRep::pixelsHigh() const {
    return cairo_image_surface_get_height(surface_);
}

std::string NSBitmapImageRep::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "NSBitmapImageRep %p Size={%g, %g} Pixels=%dx%d",
                  static_cast<const void*>(this), size().width, size().height, pixelsWide(), pixelsHigh());
    return buffer;
}

RGBAPixels NSBitmapImageRep::rgbaPixels() const {
    return coregraphics::CGImage(surface_).rgbaPixels();
}

std::optional<std::vector<std::uint8_t>> NSBitmapImageRep::PNGRepresentation() const {
    // PNG does not allow a width or height of zero.
    if (pixelsWide() == 0 || pixelsHigh() == 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png_stream(surface_, appendToBytes, &bytes) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace appkit
