/*
 * Builds CIImage objects around shared, constant recipes. The static functions make a source
 * recipe from data, a bitmap or a colour, and the imageBy... methods wrap the present recipe in
 * one more step and return a new image, so the receiver never changes. CIRecipe checks the
 * arguments; when it refuses and returns nullptr, so does the method here.
 */
#include "coreimage/CIImage.h"

#include <cstdio>

#include "coregraphics/ImageDecoder.h"
#include "coreimage/CIColor.h"
#include "coreimage/CIRecipe.h"

namespace coreimage {

namespace {

// Keeps a refused recipe from becoming an image that has none.
std::shared_ptr<CIImage> wrapped(std::shared_ptr<const CIRecipe> recipe) {
    return recipe ? std::make_shared<CIImage>(std::move(recipe)) : nullptr;
}

}  // namespace

CIImage::CIImage(std::shared_ptr<const CIRecipe> recipe) : recipe_(std::move(recipe)) {}

CIImage::~CIImage() = default;

std::shared_ptr<CIImage> CIImage::imageWithData(const foundation::Value::Bytes& data) {
    if (data.empty()) return nullptr;
    auto pixels = coregraphics::ImageDecoder::decode(data.data(), data.size());
    // Decoded pixels start with smooth sampling; imageBySamplingNearest switches that for the
    // transforms applied after it.
    return pixels ? wrapped(CIRecipe::bitmap(std::move(*pixels), false)) : nullptr;
}

std::shared_ptr<CIImage> CIImage::initWithData(const foundation::Value::Bytes& data) {
    return imageWithData(data);
}

std::shared_ptr<CIImage> CIImage::imageWithCGImage(const std::shared_ptr<coregraphics::CGImage>& image) {
    return image ? wrapped(CIRecipe::bitmap(image->rgbaPixels(), false)) : nullptr;
}

std::shared_ptr<CIImage> CIImage::imageWithColor(const CIColor& color) {
    return wrapped(CIRecipe::constantColor(color.red(), color.green(), color.blue(), color.alpha()));
}

coregraphics::CGRect CIImage::extent() const {
    // Without a recipe the extent is the zero rectangle, not the infinite one.
    return recipe_ ? recipe_->extent() : coregraphics::CGRect{};
}

std::shared_ptr<CIImage> CIImage::imageByClampingToExtent() const {
    return wrapped(CIRecipe::clamp(recipe_));
}

std::shared_ptr<CIImage> CIImage::imageByCroppingToRect(coregraphics::CGRect rect) const {
    return wrapped(CIRecipe::crop(recipe_, rect));
}

std::shared_ptr<CIImage> CIImage::imageByApplyingTransform(
    const coregraphics::CGAffineTransform& transform) const {
    return wrapped(CIRecipe::transform(recipe_, transform));
}

std::shared_ptr<CIImage> CIImage::imageBySamplingNearest() const {
    // The mark affects later transforms only; one already in the recipe keeps the sampling it was
    // built with.
    return wrapped(CIRecipe::samplingNearest(recipe_));
}

std::string CIImage::description() const {
    const coregraphics::CGRect e = extent();
    char buffer[160];
    // The infinite rectangle is printed as a word, since its numbers would say nothing to a
    // reader.
    if (coregraphics::CGRectIsInfinite(e)) {
        std::snprintf(buffer, sizeof buffer, "<CIImage %p extent [infinite]>",
                      static_cast<const void*>(this));
    } else {
        std::snprintf(buffer, sizeof buffer, "<CIImage %p extent [%g %g %g %g]>",
                      static_cast<const void*>(this), e.minX(), e.minY(), e.width(), e.height());
    }
    return buffer;
}

}  // namespace coreimage
