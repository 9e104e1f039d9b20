#include "coreimage/CIContext.h"

#include "coreimage/CIRecipe.h"

namespace coreimage {

std::shared_ptr<CIContext> CIContext::context() {
    return std::make_shared<CIContext>();
}

std::shared_ptr<appkit::NSBitmapImageRep> CIContext::render(const CIImage& image, appkit::NSRect rect) const {
    if (!image.recipe()) return nullptr;
    return CIRecipe::render(*image.recipe(), rect);
}

std::shared_ptr<coregraphics::CGImage> CIContext::createCGImage(const CIImage& image,
                                                                appkit::NSRect rect) const {
    auto bitmap = render(image, rect);
    return bitmap ? std::make_shared<coregraphics::CGImage>(bitmap->cairoSurface()) : nullptr;
}

}  // namespace coreimage
