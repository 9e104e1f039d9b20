/*
 * Hands an image's recipe to CIRecipe::render and keeps no state between calls, so contexts are
 * interchangeable; an image without a recipe gives nullptr.
 */
#include "coreimage/CIContext.h"

#include "coreimage/CIRecipe.h"

namespace coreimage {

std::shared_ptr<CIContext> CIContext::context() {
    return std::make_shared<CIContext>();
}

std::shared_ptr<coregraphics::CGImage> CIContext::createCGImage(const CIImage& image,
                                                                coregraphics::CGRect rect) const {
    if (!image.recipe()) return nullptr;
    return CIRecipe::render(*image.recipe(), rect);
}

}  // namespace coreimage
