#pragma once

#include <memory>
#include <mutex>

#include "appkit/NSImageRep.h"
#include "coreimage/CIImage.h"

namespace appkit {

// A representation that holds a Core Image recipe and renders its extent the first time its pixels are
// needed (drawing, reading, encoding), keeping that bitmap.
class NSCIImageRep : public NSImageRep {
public:
    // Its size is the image's extent size (zero for an image without bounds); nullptr for no image.
    static std::shared_ptr<NSCIImageRep> imageRepWithCIImage(std::shared_ptr<coreimage::CIImage> image);
    static std::shared_ptr<NSCIImageRep> initWithCIImage(std::shared_ptr<coreimage::CIImage> image);

    const std::shared_ptr<coreimage::CIImage>& CIImage() const { return image_; }
    // The extent's whole pixels; 0 for an extent without bounds or beyond a bitmap's limits.
    int pixelsWide() const override;
    int pixelsHigh() const override;
    std::shared_ptr<NSBitmapImageRep> bitmapImageRep() const override;
    std::string description() const override;

private:
    NSCIImageRep(std::shared_ptr<coreimage::CIImage> image, NSSize size);
    struct Rendered {
        std::once_flag once;
        std::shared_ptr<coregraphics::CGImage> image;
    };
    std::shared_ptr<coreimage::CIImage> image_;
    std::unique_ptr<Rendered> rendered_;
};

// AppKit's addition to Core Image's images.
struct CIImageNSAppKitAdditions {
    static std::shared_ptr<coreimage::CIImage> initWithBitmapImageRep(const NSBitmapImageRep& bitmap);
};

}  // namespace appkit
