/*
 * Loads, draws and encodes images held as a list of representations. Loading from a file or data
 * ends in a decoded bitmap that becomes the first representation. Drawing and the PNG, TIFF and
 * RGBA exports go through drawingBitmap, which takes the first bitmap or else asks the first
 * representation for one. lockFocus points the calling thread's current context at the image's
 * bitmap and unlockFocus puts the earlier one back, so the two belong in pairs on one thread.
 */
#include "appkit/NSImage.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "appkit/ImageDrawing.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/TIFFWriter.h"
#include "coregraphics/CGImage.h"
#include "coregraphics/ImageDecoder.h"
#include "foundation/InputFile.h"
#include "foundation/NSBundle.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

// Image files larger than this are refused unread.
constexpr std::size_t kMaxImageFileBytes = std::size_t{256} << 20;

}  // namespace

// Lives from lockFocus to unlockFocus. The context stays null when no bitmap could be made;
// previous is not owned and must outlive the focus.
struct NSImage::Focus {
    std::unique_ptr<NSGraphicsContext> context;
    NSGraphicsContext* previous = nullptr;
};

std::shared_ptr<NSImage> NSImage::initWithData(const foundation::Value::Bytes& bytes) {
    return initWithData(bytes.data(), bytes.size());
}

std::shared_ptr<NSImage> NSImage::initWithData(const std::uint8_t* data, std::size_t size) {
    auto image = coregraphics::ImageDecoder::decodeImage(data, size);
    return image ? initWithBitmapImageRep(NSBitmapImageRep::imageRepSharingPixels(*image)) : nullptr;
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

// The lock is held through the load, so threads asking for the same name load it once. Found
// images are kept for good and shared, so drawing into one shows for all its holders; copy() gives
// one to alter. Misses are not remembered.
std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
    // Names stay inside a bundle's resource folder.
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    static std::mutex mutex;
    static auto* named = new std::map<std::string, std::shared_ptr<NSImage>>();
    std::lock_guard lock(mutex);
    if (auto it = named->find(name); it != named->end()) return it->second;
    static const char* const kTypes[] = {"png", "jpg", "jpeg", "gif", "tiff", "tif", "webp", "bmp"};
    // Any dot counts as a file type: "logo.png" is looked up once per bundle as it stands, while
    // "logo" tries the types in turn. Bundles are the outer loop, so a bmp in an earlier bundle
    // wins over a png in a later one.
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

std::shared_ptr<NSImage> NSImage::initWithCGImage(const std::shared_ptr<coregraphics::CGImage>& image,
                                                  NSSize size) {
    auto bitmap = image ? NSBitmapImageRep::initWithCGImage(*image) : nullptr;
    if (!bitmap) return nullptr;
    auto result = initWithBitmapImageRep(bitmap);
    if (size.width > 0 && size.height > 0) result->setSize(size);
    return result;
}

NSImage::NSImage(NSSize size) : size_(size) {}

NSSize NSImage::size() const {
    if (size_ == NSZeroSize && !representations_.empty()) return representations_.front()->size();
    return size_;
}

NSImage::~NSImage() {
    // The focus owns its context, so without this the thread's current context would be left
    // pointing at a destroyed one.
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

std::shared_ptr<NSBitmapImageRep> NSImage::drawingBitmap() const {
    if (auto bitmap = bitmapRepresentation()) return bitmap;
    return representations_.empty() ? nullptr : representations_.front()->bitmapImageRep();
}

void NSImage::lockFocus() {
    // Focus does not nest: a second call changes nothing, and the first unlockFocus ends it.
    if (focus_) return;
    focus_ = std::make_unique<Focus>();
    focus_->previous = NSGraphicsContext::currentContext();
    const NSSize pointSize = size();
    auto bitmap = bitmapRepresentation();
    if (!bitmap) {
        bitmap = NSBitmapImageRep::imageRepWithPixelsWide(NSBitmapImageRep::pixelExtent(pointSize.width),
                                                          NSBitmapImageRep::pixelExtent(pointSize.height));
        if (!bitmap) {
            foundation::NSLog("NSImage: cannot draw into an image of size %@", {description()});
            // Drawing then goes nowhere instead of into the previous context. focus_ stays set, so
            // unlockFocus still restores that context.
            NSGraphicsContext::setCurrentContext(nullptr);
            return;
        }
        bitmap->setSize(pointSize);
        // What another representation shows (a Core Image recipe) is what drawing starts from.
        if (auto rendered = drawingBitmap()) {
            cairo_t* cr = cairo_create(bitmap->cairoSurface());
            cairo_scale(cr, static_cast<double>(bitmap->pixelsWide()) / std::max(rendered->pixelsWide(), 1),
                        static_cast<double>(bitmap->pixelsHigh()) / std::max(rendered->pixelsHigh(), 1));
            cairo_set_source_surface(cr, rendered->cairoSurface(), 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        // Added only now: had the new bitmap joined the list earlier, drawingBitmap above would
        // have returned it instead of the rendering.
        addRepresentation(bitmap);
    } else {
        // Comes before the surface is fetched below, so that drawing does not reach pixels shared
        // with the image the bitmap was made from.
        bitmap->ensureOwnPixels();
    }
    cairo_t* cr = cairo_create(bitmap->cairoSurface());
    const double pixelsHigh = bitmap->pixelsHigh();
    double sx = pointSize.width > 0 ? bitmap->pixelsWide() / pointSize.width : 1.0;
    double sy = pointSize.height > 0 ? pixelsHigh / pointSize.height : 1.0;
    // An infinite size over no pixels would make the matrix singular and the context unusable.
    if (!(sx > 0 && std::isfinite(sx))) sx = 1.0;
    if (!(sy > 0 && std::isfinite(sy))) sy = 1.0;
    // Cairo counts y down from the top, the image up from the bottom. The shift is in pixels, so
    // it comes before the scaling: with 100 by 50 points on 200 by 100 pixels, point (0, 0) lands
    // at pixel height 100, the bottom edge, and (0, 50) at 0.
    cairo_translate(cr, 0, pixelsHigh);
    cairo_scale(cr, sx, -sy);
    focus_->context = std::make_unique<NSGraphicsContext>(cr, pointSize, false);
    cairo_destroy(cr);
    NSGraphicsContext::setCurrentContext(focus_->context.get());
}

void NSImage::unlockFocus() {
    if (!focus_) return;
    // Cairo may hold drawing back; the flush puts it into the pixels before they are read
    // directly.
    if (focus_->context) cairo_surface_flush(cairo_get_target(focus_->context->cairoContext()));
    // Comes before the reset that frees the context, so the current context never points at a
    // destroyed one.
    NSGraphicsContext::setCurrentContext(focus_->previous);
    focus_.reset();
}

void NSImage::drawInRect(NSRect destination, NSRect source, NSCompositingOperation op, double fraction,
                         bool respectFlipped, const foundation::Value& hints) {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    auto bitmap = context ? drawingBitmap() : nullptr;
    if (!bitmap) return;
    const auto hinted = hints[NSImageHintInterpolation].integer();
    // -1 stands for no hint, since 0 is itself an interpolation value, the default.
    drawBitmap(*context, *bitmap, size(), destination, source, op, fraction, respectFlipped,
               hinted ? *hinted : -1);
}

void NSImage::drawInRect(NSRect destination, NSCompositingOperation op, double fraction) {
    drawInRect(destination, NSZeroRect, op, fraction, false, foundation::Value());
}

void NSImage::drawAtPoint(NSPoint point, NSRect source, NSCompositingOperation op, double fraction) {
    // The drawn size equals the source size, so nothing is scaled, and the zero rectangle stands
    // for the whole image. A source of {{10, 10}, {20, 30}} at (5, 5) fills {{5, 5}, {20, 30}}.
    const NSSize drawn = source == NSZeroRect ? size() : source.size;
    drawInRect(NSRect{point, drawn}, source, op, fraction, false, foundation::Value());
}

std::shared_ptr<NSImage> NSImage::copy() const {
    // Copies size_ as stored, not size(), so an image that follows its first representation's size
    // still does so as a copy. A focus is not carried over.
    auto image = initWithSize(size_);
    for (const auto& rep : representations_) {
        // Bitmaps are drawn into; the other representations never change.
        if (auto bitmap = std::dynamic_pointer_cast<NSBitmapImageRep>(rep)) {
            image->addRepresentation(bitmap->copy());
        } else {
            image->addRepresentation(rep);
        }
    }
    return image;
}

bool NSImage::isValid() const {
    return std::any_of(representations_.begin(), representations_.end(),
                       [](const auto& rep) { return rep->pixelsWide() > 0 && rep->pixelsHigh() > 0; });
}

// Encodes the one bitmap drawingBitmap picks, so further representations are left out, and gives
// nullopt when there is none. The TIFF and RGBA exports choose their bitmap the same way.
std::optional<foundation::Value::Bytes> NSImage::PNGRepresentation() const {
    auto bitmap = drawingBitmap();
    if (!bitmap) return std::nullopt;
    return bitmap->PNGRepresentation();
}

std::optional<foundation::Value::Bytes> NSImage::TIFFRepresentation() const {
    auto bitmap = drawingBitmap();
    if (!bitmap) return std::nullopt;
    return TIFFWriter::encode(*bitmap);
}

std::optional<NSImage::Pixels> NSImage::rgbaPixels() const {
    auto bitmap = drawingBitmap();
    if (!bitmap) return std::nullopt;
    return bitmap->rgbaPixels();
}

}  // namespace appkit
