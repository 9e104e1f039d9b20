/*
 * Tests chains of CIImage steps and CIFilter objects: what extent a chain reports, and what a
 * CIContext renders when asked for a rectangle of it. A null image or bitmap is the expected
 * answer where an input is missing, a transform is degenerate or the area cannot be rendered.
 * Where pixels matter, the test renders a bounded rectangle and samples the bitmap.
 */
#include <gtest/gtest.h>

#include "appkit/NSCIImageRep.h"
#include "coreimage/CIColor.h"
#include "coreimage/CIContext.h"
#include "coreimage/CIFilter.h"
#include "coreimage/CIImage.h"
#include "coreimage/CIVector.h"
#include "support/ImageFixtures.h"

using appkit::NSMakeRect;
using coreimage::CIFilter;
using coreimage::CIImage;
using foundation::Value;
using namespace orvex::test;

namespace {

// The representation is dereferenced unchecked, so the image passed in must have a bitmap.
std::shared_ptr<CIImage> imageOf(const std::shared_ptr<appkit::NSImage>& image) {
    return appkit::CIImageNSAppKitAdditions::initWithBitmapImageRep(*image->bitmapRepresentation());
}

TEST(CIRecipe, ImagesWithoutBoundsAreNeverRenderedWhole) {
    // A plain colour has no edges, hence the infinite extent.
    auto red = CIImage::imageWithColor(coreimage::CIColor(1, 0, 0, 1));
    EXPECT_TRUE(coregraphics::CGRectIsInfinite(red->extent()));
    EXPECT_EQ(coreimage::CIContext().createCGImage(*red, red->extent()), nullptr);
    // A finite rectangle can be refused too. 40000 by 10 is only 400,000 pixels, so it is the
    // length of the side that is too much, not the area.
    EXPECT_EQ(coreimage::CIContext().createCGImage(*red, NSMakeRect(0, 0, 40000, 10)), nullptr);
    // Clamping repeats the edge pixels outwards without end, which turns a 4 by 4 image into an
    // unbounded one.
    auto clamped = imageOf(solidImage(4, 4, kBlue))->imageByClampingToExtent();
    EXPECT_TRUE(coregraphics::CGRectIsInfinite(clamped->extent()));
    // A step that needs the whole of an unbounded input gives nothing.
    auto scale =
        CIFilter::filterWithName("CILanczosScaleTransform", {{coreimage::kCIInputImageKey, Value(red)}});
    // The filter does give an image, and the failure shows up at rendering. Cropping to 4 by 4
    // afterwards does not help, because the scaling comes before the crop in the chain.
    auto scaled = scale->outputImage();
    EXPECT_EQ(coreimage::CIContext().createCGImage(*scaled->imageByCroppingToRect(NSMakeRect(0, 0, 4, 4)),
                                                   NSMakeRect(0, 0, 4, 4)),
              nullptr);
    // A part of it renders.
    auto part = coreimage::CIContext().createCGImage(*clamped, NSMakeRect(-10, -10, 30, 30));
    ASSERT_NE(part, nullptr);
    // The rectangle starts at -10, -10 and the source covers 0 to 4, so this corner pixel can only
    // be blue through the clamping.
    EXPECT_EQ(pixelAt(part->rgbaPixels(), 0, 0), kBlue);
}

TEST(CIRecipe, FilterExtentsFollowTheirSteps) {
    auto source = imageOf(quadrantImage(100, 60));
    auto blur = CIFilter::filterWithName("CIGaussianBlur", {{coreimage::kCIInputImageKey, Value(source)}});
    // A blur spreads past the edges of its source. The exact margin is left open; the extent just
    // has to begin left of 0 and be wider than 100.
    const appkit::NSRect blurred = blur->outputImage()->extent();
    EXPECT_LT(blurred.minX(), 0);
    EXPECT_GT(blurred.width(), 100);

    // The scale applies to both axes and the aspect ratio to the width alone: 100 * 0.5 * 2 = 100
    // wide, 60 * 0.5 = 30 high.
    auto scale = CIFilter::filterWithName("CILanczosScaleTransform",
                                          {{coreimage::kCIInputImageKey, Value(source)},
                                           {coreimage::kCIInputScaleKey, Value(0.5)},
                                           {coreimage::kCIInputAspectRatioKey, Value(2.0)}});
    auto half = scale->outputImage();
    EXPECT_EQ(half->extent(), NSMakeRect(0, 0, 100, 30));
    auto bitmap = coreimage::CIContext().createCGImage(*half, half->extent());
    ASSERT_NE(bitmap, nullptr);
    auto image = appkit::NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::initWithCGImage(*bitmap));
    EXPECT_TRUE(hasQuadrants(image, kQuadrants, 3));

    // Extents keep fractions. The moved image covers 10.5 to 110.5 across and -5 to 55 up, so
    // cropping it to 0 to 50 both ways leaves 10.5 to 50, a width of 39.5, and 0 to 50.
    auto moved = source->imageByApplyingTransform(coregraphics::CGAffineTransformMakeTranslation(10.5, -5));
    EXPECT_EQ(moved->extent(), NSMakeRect(10.5, -5, 100, 60));
    auto crop = CIFilter::filterWithName(
        "CICrop", {{coreimage::kCIInputImageKey, Value(moved)},
                   {"inputRectangle", Value(coreimage::CIVector::vectorWithX(0, 0, 50, 50))}});
    EXPECT_EQ(crop->outputImage()->extent(), NSMakeRect(10.5, 0, 39.5, 50));
    // A zero scale flattens the image to no width and has no inverse, so there is no image at all
    // rather than an empty one.
    EXPECT_EQ(source->imageByApplyingTransform(coregraphics::CGAffineTransformMakeScale(0, 1)), nullptr);
}

TEST(CIRecipe, FiltersNeedTheirInputs) {
    EXPECT_EQ(CIFilter::filterWithName("CINoSuchFilter"), nullptr);
    for (const char* name : {"CIGaussianBlur", "CIExposureAdjust", "CILanczosScaleTransform", "CICrop",
                             "CISourceOverCompositing", "CIConstantColorGenerator", "CIQRCodeGenerator",
                             "CICode128BarcodeGenerator"}) {
        // A known name gives a filter even without inputs; what is missing shows only in the
        // output image.
        auto filter = CIFilter::filterWithName(name);
        ASSERT_NE(filter, nullptr) << name;
        EXPECT_EQ(filter->outputImage(), nullptr) << name;
        // Either form of nothing will do here: a nil value, or a value that holds a null object.
        EXPECT_TRUE(filter->valueForKey(coreimage::kCIOutputImageKey).isNil() ||
                    !filter->valueForKey(coreimage::kCIOutputImageKey).object())
            << name;
    }
    // Compositing needs a background as well as the input image, so one of the two is not enough.
    auto over = CIFilter::filterWithName(
        "CISourceOverCompositing", {{coreimage::kCIInputImageKey, Value(imageOf(solidImage(2, 2, kRed)))}});
    EXPECT_EQ(over->outputImage(), nullptr);
}

TEST(CIRecipe, ExposureWorksInLinearLight) {
    auto grey = imageOf(solidImage(8, 8, Colour{188, 188, 188, 255}));
    // inputEV counts in stops, a factor of 2 to the power EV, so 1.0 doubles the light.
    auto up = CIFilter::filterWithName("CIExposureAdjust",
                                       {{coreimage::kCIInputImageKey, Value(grey)}, {"inputEV", Value(1.0)}});
    auto bitmap = coreimage::CIContext().createCGImage(*up->outputImage(), NSMakeRect(0, 0, 8, 8));
    ASSERT_NE(bitmap, nullptr);
    // sRGB 188 is 0.5 in linear light; one stop up is 1.0, white.
    EXPECT_TRUE(near(pixelAt(bitmap->rgbaPixels(), 4, 4), kWhite, 2)) << pixelAt(bitmap->rgbaPixels(), 4, 4);
}

}  // namespace
