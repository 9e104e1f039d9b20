#pragma once

#include <vips/vips.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"

namespace coreimage {

// An owned reference on a libvips image.
struct VipsUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsHandle = std::unique_ptr<VipsImage, VipsUnref>;

// Whole pixels of the y-up working space.
struct PixelArea {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// One step of a Core Image recipe. Nothing is computed when a recipe is built; evaluate() builds the
// libvips pipeline for an area, which runs when its pixels are asked for. Working pixels are
// premultiplied 8-bit RGBA in sRGB.
class CIRecipe {
public:
    virtual ~CIRecipe() = default;
    // May be infinite (coregraphics::CGRectInfinite).
    coregraphics::CGRect extent() const { return extent_; }
    // Code images keep hard module edges when transformed.
    bool samplesNearest() const { return nearest_; }

    // The recipe's pixels over exactly `area`; nullptr (logged) when libvips fails or the recipe
    // needs the pixels of an infinite image.
    virtual VipsHandle evaluate(const PixelArea& area) const = 0;

    // Takes the pixels over, without a copy.
    static std::shared_ptr<const CIRecipe> bitmap(coregraphics::RGBAPixels pixels, bool nearest);
    static std::shared_ptr<const CIRecipe> constantColor(double red, double green, double blue, double alpha);
    static std::shared_ptr<const CIRecipe> clamp(std::shared_ptr<const CIRecipe> input);
    static std::shared_ptr<const CIRecipe> crop(std::shared_ptr<const CIRecipe> input,
                                                coregraphics::CGRect rect);
    static std::shared_ptr<const CIRecipe> gaussianBlur(std::shared_ptr<const CIRecipe> input, double sigma);
    static std::shared_ptr<const CIRecipe> exposure(std::shared_ptr<const CIRecipe> input, double ev);
    static std::shared_ptr<const CIRecipe> lanczos(std::shared_ptr<const CIRecipe> input, double scale,
                                                   double aspectRatio);
    static std::shared_ptr<const CIRecipe> transform(std::shared_ptr<const CIRecipe> input,
                                                     const coregraphics::CGAffineTransform& transform);
    static std::shared_ptr<const CIRecipe> sourceOver(std::shared_ptr<const CIRecipe> image,
                                                      std::shared_ptr<const CIRecipe> background);
    static std::shared_ptr<const CIRecipe> samplingNearest(std::shared_ptr<const CIRecipe> input);

    // The recipe over `area` as a bitmap (8-bit, premultiplied); nullptr (logged) for an area that is
    // empty, infinite or too large, or when evaluation fails.
    static std::shared_ptr<coregraphics::CGImage> render(const CIRecipe& recipe, coregraphics::CGRect area);
    // The whole pixels an extent covers; none for an infinite or non-finite one.
    static std::optional<PixelArea> pixelArea(coregraphics::CGRect extent);

protected:
    CIRecipe(coregraphics::CGRect extent, bool nearest) : extent_(extent), nearest_(nearest) {}

private:
    coregraphics::CGRect extent_;
    bool nearest_;
};

}  // namespace coreimage
