#pragma once

#include <memory>

#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"
#include "coreimage/CIImage.h"

namespace coreimage {

// Renders Core Image recipes into bitmaps.
class CIContext {
public:
    static std::shared_ptr<CIContext> context();

    // The image's pixels in `rect`; nullptr (logged) for an infinite or too large rectangle, or when
    // the recipe cannot be evaluated.
    std::shared_ptr<coregraphics::CGImage> createCGImage(const CIImage& image,
                                                         coregraphics::CGRect rect) const;
};

}  // namespace coreimage
