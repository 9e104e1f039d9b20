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

    ~NSImage() override;
    std::string description() const override;

    NSSize size() const { return size_; }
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

    std::optional<foundation::Value::Bytes> PNGRepresentation() const;
    // Pixels of the first bitmap representation, RGBA 8-bit non-premultiplied, rows top to bottom.
    std::optional<Pixels> rgbaPixels() const;

private:
    explicit NSImage(NSSize size);
    struct Focus;

    NSSize size_;
    std::vector<std::shared_ptr<NSImageRep>> representations_;
    std::unique_ptr<Focus> focus_;
};

}  // namespace appkit
