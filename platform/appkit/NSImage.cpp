#include "appkit/NSImage.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "appkit/ImageDecoder.h"
#include "appkit/NSGraphicsContext.h"
#include "foundation/InputFile.h"
#include "foundation/NSBundle.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

// Image files larger than this are refused unread.
constexpr std::size_t kMaxImageFileBytes = std::size_t{256} << 20;

bool isFiniteRect(const NSRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

cairo_operator_t cairoOperator(NSCompositingOperation op) {
    switch (op) {
        case NSCompositingOperationClear:
            return CAIRO_OPERATOR_CLEAR;
        case NSCompositingOperationCopy:
            return CAIRO_OPERATOR_SOURCE;
        case NSCompositingOperationSourceOver:
            return CAIRO_OPERATOR_OVER;
        case NSCompositingOperationSourceIn:
            return CAIRO_OPERATOR_IN;
        case NSCompositingOperationSourceOut:
            return CAIRO_OPERATOR_OUT;
        case NSCompositingOperationSourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case NSCompositingOperationDestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case NSCompositingOperationDestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case NSCompositingOperationDestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case NSCompositingOperationDestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case NSCompositingOperationXOR:
            return CAIRO_OPERATOR_XOR;
        case NSCompositingOperationPlusLighter:
            return CAIRO_OPERATOR_ADD;
        case NSCompositingOperationMultiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case NSCompositingOperationScreen:
            return CAIRO_OPERATOR_SCREEN;
        case NSCompositingOperationOverlay:
            return CAIRO_OPERATOR_OVERLAY;
        case NSCompositingOperationDarken:
            return CAIRO_OPERATOR_DARKEN;
        case NSCompositingOperationLighten:
            return CAIRO_OPERATOR_LIGHTEN;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t cairoFilter(std::int64_t interpolation) {
    switch (interpolation) {
        case NSImageInterpolationNone:
            return CAIRO_FILTER_NEAREST;
        case NSImageInterpolationLow:
            return CAIRO_FILTER_BILINEAR;
        case NSImageInterpolationHigh:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_GOOD;
    }
}

int pixelExtent(CGFloat points) {
    if (!(points > 0) || !std::isfinite(points)) return 0;
    return points > NSBitmapImageRep::kMaxSide ? NSBitmapImageRep::kMaxSide + 1
                                               : static_cast<int>(std::ceil(points));
}

}  // namespace

struct NSImage::Focus {
    std::unique_ptr<NSGraphicsContext> context;
    NSGraphicsContext* previous = nullptr;
};

std::shared_ptr<NSImage> NSImage::initWithData(const foundation::Value::Bytes& bytes) {
    return initWithData(bytes.data(), bytes.size());
}

std::shared_ptr<NSImage> NSImage::initWithData(const std::uint8_t* data, std::size_t size) {
    auto bitmap = ImageDecoder::decodeBitmap(data, size);
    return bitmap ? initWithBitmapImageRep(bitmap) : nullptr;
}

std::shared_ptr<NSImage> NSImage::initWithContentsOfFile(const std::string& path) {
    std::string reason;
    int systemError = 0;
    auto bytes = foundation::InputFile::read(path, kMaxImageFileBytes, &reason, &systemError);
    if (!bytes) {
        // A file that is not there is an ordinary miss; anything else is worth a line.
        if (systemError != ENOENT) foundation::NSLog("NSImage: cannot read %@ (%@)", {path, reason});
        return nullptr;
    }
    return initWithData(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

std::shared_ptr<NSImage> NSImage::initWithSize(NSSize size) {
    return std::shared_ptr<NSImage>(new NSImage(size));
}

std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
    // Names stay inside a bundle's resource folder.
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    static std::mutex mutex;
    static auto* named = new std::map<std::string, std::shared_ptr<NSImage>>();
    std::lock_guard lock(mutex);
    if (auto it = named->find(name); it != named->end()) return it->second;
    static const char* const kTypes[] = {"png", "jpg", "jpeg", "gif", "tiff", "tif", "webp", "bmp"};
    const bool hasType = name.find('.') != std::string::npos;
    for (const auto& bundle : foundation::NSBundle::allBundles()) {
        for (const char* type : kTypes) {
            auto path = hasType ? bundle->pathForResource(name, "") : bundle->pathForResource(name, type);
            if (auto image = path ? initWithContentsOfFile(*path) : nullptr) {
                named->emplace(name, image);
                return image;
            }
            if (hasType) break;
        }
    }
    return nullptr;
}

std::shared_ptr<NSImage> NSImage::initWithBitmapImageRep(std::shared_ptr<NSBitmapImageRep> rep) {
    if (!rep) return nullptr;
    auto image = initWithSize(rep->size());
    image->addRepresentation(std::move(rep));
    return image;
}

NSImage::NSImage(NSSize size) : size_(size) {}

NSImage::~NSImage() {
    if (focus_) unlockFocus();
}

std::string NSImage::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "<NSImage %p Size={%g, %g} Reps=%zu>",
                  static_cast<const void*>(this), size_.width, size_.height, representations_.size());
    return buffer;
}

void NSImage::addRepresentation(std::shared_ptr<NSImageRep> rep) {
    if (rep) representations_.push_back(std::move(rep));
}

std::shared_ptr<NSBitmapImageRep> NSImage::bitmapRepresentation() const {
    for (const auto& rep : representations_) {
        if (auto bitmap = std::dynamic_pointer_cast<NSBitmapImageRep>(rep)) return bitmap;
    }
    return nullptr;
}

void NSImage::lockFocus() {
    if (focus_) return;
    focus_ = std::make_unique<Focus>();
    focus_->previous = NSGraphicsContext::currentContext();
    auto bitmap = bitmapRepresentation();
    if (!bitmap) {
        bitmap =
            NSBitmapImageRep::imageRepWithPixelsWide(pixelExtent(size_.width), pixelExtent(size_.height));
        if (!bitmap) {
            foundation::NSLog("NSImage: cannot draw into an image of size %@", {description()});
            NSGraphicsContext::setCurrentContext(nullptr);
            return;
        }
        bitmap->setSize(size_);
        addRepresentation(bitmap);
    }
    cairo_t* cr = cairo_create(bitmap->cairoSurface());
    const double pixelsHigh = bitmap->pixelsHigh();
    const double sx = size_.width > 0 ? bitmap->pixelsWide() / size_.width : 1.0;
    const double sy = size_.height > 0 ? pixelsHigh / size_.height : 1.0;
    cairo_translate(cr, 0, pixelsHigh);
    cairo_scale(cr, sx, -sy);
    focus_->context = std::make_unique<NSGraphicsContext>(cr, size_, false);
    cairo_destroy(cr);
    NSGraphicsContext::setCurrentContext(focus_->context.get());
}

void NSImage::unlockFocus() {
    if (!focus_) return;
    if (focus_->context) cairo_surface_flush(cairo_get_target(focus_->context->cairoContext()));
    NSGraphicsContext::setCurrentContext(focus_->previous);
    focus_.reset();
}

void NSImage::drawInRect(NSRect destination, NSRect source, NSCompositingOperation op, double fraction,
                         bool respectFlipped, const foundation::Value& hints) {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    auto bitmap = bitmapRepresentation();
    if (!context || !bitmap || !(size_.width > 0 && size_.height > 0)) return;
    if (source == NSZeroRect) source = NSRect{{0, 0}, size_};
    if (!isFiniteRect(source) || !isFiniteRect(destination) ||
        !(source.size.width > 0 && source.size.height > 0)) {
        return;
    }

    // Cut the source to the image; the destination keeps the same scale and shrinks with it.
    const double x0 = std::max(source.minX(), 0.0), y0 = std::max(source.minY(), 0.0);
    const double x1 = std::min(source.maxX(), size_.width), y1 = std::min(source.maxY(), size_.height);
    if (!(x1 > x0 && y1 > y0)) return;
    const double kx = destination.size.width / source.size.width;
    const double ky = destination.size.height / source.size.height;
    const NSRect target =
        NSMakeRect(destination.minX() + (x0 - source.minX()) * kx,
                   destination.minY() + (y0 - source.minY()) * ky, (x1 - x0) * kx, (y1 - y0) * ky);

    // The source in pixels, rows counted from the top of the bitmap.
    const double px = bitmap->pixelsWide() / size_.width, py = bitmap->pixelsHigh() / size_.height;
    const double sourceX = x0 * px, sourceWidth = (x1 - x0) * px;
    const double sourceTop = (size_.height - y1) * py, sourceHeight = (y1 - y0) * py;
    const double scaleX = target.size.width / sourceWidth, scaleY = target.size.height / sourceHeight;
    if (!isFiniteRect(target) || !(target.size.width > 0 && target.size.height > 0) ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY) || !(sourceWidth > 0 && sourceHeight > 0)) {
        return;
    }

    std::int64_t interpolation = context->imageInterpolation();
    if (auto hinted = hints[NSImageHintInterpolation].integer()) interpolation = *hinted;

    cairo_t* cr = context->cairoContext();
    cairo_save(cr);
    cairo_rectangle(cr, target.minX(), target.minY(), target.size.width, target.size.height);
    cairo_clip(cr);
    if (context->isFlipped() && respectFlipped) {
        cairo_translate(cr, target.minX(), target.minY());
        cairo_scale(cr, scaleX, scaleY);
    } else {
        cairo_translate(cr, target.minX(), target.maxY());
        cairo_scale(cr, scaleX, -scaleY);
    }
    cairo_set_source_surface(cr, bitmap->cairoSurface(), -sourceX, -sourceTop);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), cairoFilter(interpolation));
    cairo_set_operator(cr, cairoOperator(op));
    const double alpha = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (alpha >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void NSImage::drawInRect(NSRect destination, NSCompositingOperation op, double fraction) {
    drawInRect(destination, NSZeroRect, op, fraction, false, foundation::Value());
}

std::optional<foundation::Value::Bytes> NSImage::PNGRepresentation() const {
    auto bitmap = bitmapRepresentation();
    if (!bitmap) return std::nullopt;
    return bitmap->PNGRepresentation();
}

std::optional<NSImage::Pixels> NSImage::rgbaPixels() const {
    auto bitmap = bitmapRepresentation();
    if (!bitmap) return std::nullopt;
    return bitmap->rgbaPixels();
}

}  // namespace appkit
