#pragma once

#include <memory>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSBitmapImageRep;

// One representation of an image: its size in points and its pixel dimensions.
class NSImageRep : public foundation::NSObject {
public:
    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    virtual int pixelsWide() const = 0;
    virtual int pixelsHigh() const = 0;
    // The pixels to draw, encode or read: the bitmap itself, or what the representation renders to;
    // nullptr when it gives none.
    virtual std::shared_ptr<NSBitmapImageRep> bitmapImageRep() const = 0;

    // Draws the whole representation into `rect` of the current context (source-over); false when
    // there is no context or nothing to draw.
    bool drawInRect(NSRect rect) const;

protected:
    explicit NSImageRep(NSSize size) : size_(size) {}

private:
    NSSize size_;
};

}  // namespace appkit
