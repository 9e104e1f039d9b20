#pragma once

#include <memory>
#include <string>

#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace coreimage {

class CIColor;
class CIRecipe;

// An image as a recipe: where its pixels come from and what is done to them. Nothing is computed
// until a context renders it. Its extent is in pixels, origin bottom left; a generator's is infinite
// (coregraphics::CGRectInfinite), and such an image is never rendered whole.
class CIImage : public foundation::NSObject {
public:
    explicit CIImage(std::shared_ptr<const CIRecipe> recipe);
    ~CIImage() override;

    // The first image of encoded data (TIFF, PNG, JPEG...); nullptr for no data or undecodable data.
    static std::shared_ptr<CIImage> imageWithData(const foundation::Value::Bytes& data);
    static std::shared_ptr<CIImage> initWithData(const foundation::Value::Bytes& data);
    // An image of the pixels; nullptr for no image.
    static std::shared_ptr<CIImage> imageWithCGImage(const std::shared_ptr<coregraphics::CGImage>& image);
    // An image of one colour without bounds.
    static std::shared_ptr<CIImage> imageWithColor(const CIColor& color);

    coregraphics::CGRect extent() const;
    // Edge pixels repeated outwards without end.
    std::shared_ptr<CIImage> imageByClampingToExtent() const;
    std::shared_ptr<CIImage> imageByCroppingToRect(coregraphics::CGRect rect) const;
    // nullptr for a transform that is not invertible or not finite.
    std::shared_ptr<CIImage> imageByApplyingTransform(const coregraphics::CGAffineTransform& transform) const;
    // Transforms keep hard pixel edges.
    std::shared_ptr<CIImage> imageBySamplingNearest() const;

    const std::shared_ptr<const CIRecipe>& recipe() const { return recipe_; }
    std::string description() const override;

private:
    std::shared_ptr<const CIRecipe> recipe_;
};

}  // namespace coreimage
