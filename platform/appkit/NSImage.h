#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSGeometry.h"
#include "appkit/NSGraphics.h"
#include "appkit/NSImageRep.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace coregraphics {
class CGImage;
}

namespace appkit {

class NSGraphicsContext;

// An image: a size in points and its representations (bitmaps). Drawing into an image goes
// through its focus lock; drawing an image goes into the current graphics context.
class NSImage : public foundation::NSObject {
public:
    using Pixels = RGBAPixels;

    // PNG, JPEG, GIF, TIFF, WebP or BMP data; nullptr for anything else or a damaged file.
    static std::shared_ptr<NSImage> initWithData(const foundation::Value::Bytes& bytes);
    static std::shared_ptr<NSImage> initWithData(const std::uint8_t* data, std::size_t size);
    static std::shared_ptr<NSImage> initWithContentsOfFile(const std::string& path);
    // An image of this size with no representation until it is drawn into.
    static std::shared_ptr<NSImage> initWithSize(NSSize size);
    // The image of that name: the one found before (named images are kept for the life of the
    // process and shared, as the platform caches them), else the first image resource of that name
    // in the main bundle, then in the other loaded bundles. nullptr when there is none.
    static std::shared_ptr<NSImage> imageNamed(const std::string& name);
    // An image showing the given bitmap, its size the bitmap's pixel size.
    static std::shared_ptr<NSImage> initWithBitmapImageRep(std::shared_ptr<NSBitmapImageRep> rep);
    // An image holding a copy of the Quartz image's pixels, of `size` in points (NSZeroSize: its
    // pixel size); nullptr for no image.
    static std::shared_ptr<NSImage> initWithCGImage(const std::shared_ptr<coregraphics::CGImage>& image,
                                                    NSSize size);

    ~NSImage() override;
    std::string description() const override;

    // The size set; for an image made with the zero size, its first representation's.
    NSSize size() const;
    void setSize(NSSize size) { size_ = size; }
    std::vector<std::shared_ptr<NSImageRep>> representations() const { return representations_; }
    void addRepresentation(std::shared_ptr<NSImageRep> rep);
    // The first bitmap representation, or nullptr.
    std::shared_ptr<NSBitmapImageRep> bitmapRepresentation() const;

    // Makes this image the drawing target: a bitmap of size() (made at the first lockFocus), current
    // as NSGraphicsContext::currentContext() until unlockFocus.
    void lockFocus();
    void unlockFocus();

    // Draws the `source` part of the image (in the image's points; NSZeroRect: all of it) into
    // `destination` of the current context. A source reaching outside the image is cut to the image
    // and the destination shrinks with it. Hints: NSImageHintInterpolation.
    void drawInRect(NSRect destination, NSRect source, NSCompositingOperation op, double fraction,
                    bool respectFlipped, const foundation::Value& hints);
    void drawInRect(NSRect destination, NSCompositingOperation op, double fraction);

    // drawInRect into (point, the source's size), not flipped, no hints.
    void drawAtPoint(NSPoint point, NSRect source, NSCompositingOperation op, double fraction);

    // A new image of the same size whose representations hold copies of these pixels.
    std::shared_ptr<NSImage> copy() const;
    // Whether the image has something to draw: a representation with pixels.
    bool isValid() const;

    // PNG or TIFF (RGBA, associated alpha) data of what the image draws; nullopt when it has nothing
    // to draw.
    std::optional<foundation::Value::Bytes> PNGRepresentation() const;
    std::optional<foundation::Value::Bytes> TIFFRepresentation() const;
    // Pixels of what the image draws, RGBA 8-bit non-premultiplied, rows top to bottom.
    std::optional<Pixels> rgbaPixels() const;
    // What the image draws from: its first bitmap representation, else what its first other
    // representation renders (a Core Image one); nullptr when there is nothing.
    std::shared_ptr<NSBitmapImageRep> drawingBitmap() const;

private:
    explicit NSImage(NSSize size);
    struct Focus;

    NSSize size_;
    std::vector<std::shared_ptr<NSImageRep>> representations_;
    std::unique_ptr<Focus> focus_;
};

}  // namespace appkit
