/*
 * Checks the Core Image and NSImage shorthands, largely by rendering a result and comparing pixels
 * at chosen points. An overlay has no edges of its own, so it gets a size when it is composited
 * over an image or rendered into a rectangle. Conversions that go through TIFF data answer null or
 * an empty optional when the image has nothing to encode.
 */
#include <gtest/gtest.h>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "Kq/Classes/KqShorthands.h"
#include "appkit/NSCIImageRep.h"
#include "coreimage/CIContext.h"
#include "support/ImageFixtures.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// The image's pixels in (0, 0, width, height).
appkit::NSImage::Pixels rendered(const coreimage::CIImage& image, double width, double height) {
    auto bitmap = coreimage::CIContext().createCGImage(image, NSMakeRect(0, 0, width, height));
    // The ASSERT macros need a function that returns void, so this records the failure and hands
    // back empty pixels.
    EXPECT_NE(bitmap, nullptr);
    return bitmap ? bitmap->rgbaPixels() : appkit::NSImage::Pixels{};
}

TEST(KqShorthandsCoreImage, OverlayColourAndAlphaDefaults) {
    struct Case {
        std::shared_ptr<appkit::NSColor> color;
        std::optional<float> alpha;
        Colour expected;
    };
    // Without a colour the overlay is red, and without an alpha it is half opaque: 0.5 * 255 =
    // 127.5, shown as 128. An alpha of 0.25 gives 63.75, so 64.
    for (const Case& c :
         {Case{nullptr, std::nullopt, {255, 0, 0, 128}}, Case{appkit::NSColor::blueColor(), 1.0f, kBlue},
          Case{appkit::NSColor::colorWithRed(0, 1, 0, 1), 0.25f, {0, 255, 0, 64}}}) {
        auto overlay = kq::CIImageOrvex::createOverlay(c.color, c.alpha);
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(coregraphics::CGRectIsInfinite(overlay->extent()));
        auto p = rendered(*overlay, 4, 4);
        EXPECT_TRUE(near(pixelAt(p, 2, 2), c.expected, 1)) << pixelAt(p, 2, 2);
    }
    // An empty Value counts as no alpha given and not as 0, so the default of one half applies.
    auto byNumber = kq::CIImageOrvex::createOverlay(nullptr, foundation::Value());
    EXPECT_TRUE(near(pixelAt(rendered(*byNumber, 4, 4), 1, 1), Colour{255, 0, 0, 128}, 1));
    auto opaque = kq::CIImageOrvex::createOverlay(appkit::NSColor::blueColor(), foundation::Value(1.0));
    EXPECT_EQ(pixelAt(rendered(*opaque, 4, 4), 1, 1), kBlue);
    // A plain float or double alpha is the alpha.
    for (const auto& overlay : {kq::CIImageOrvex::createOverlay(appkit::NSColor::blueColor(), 1.0f),
                                kq::CIImageOrvex::createOverlay(appkit::NSColor::blueColor(), 1.0)})
        EXPECT_EQ(pixelAt(rendered(*overlay, 4, 4), 1, 1), kBlue);
}

TEST(KqShorthandsCoreImage, CompositeIsCutToTheReceiversExtent) {
    auto white = kq::CIImage(solidImage(300, 200, kWhite));
    ASSERT_NE(white, nullptr);
    // The overlay is infinite. If the result kept that extent it could not be used as an image of
    // a definite size.
    auto tinted = kq::compositeSourceOver(white, kq::CIImageOrvex::createOverlay(nullptr, std::nullopt));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->extent(), NSMakeRect(0, 0, 300, 200));
    // Half red over white keeps red at 255 and leaves 255 * 0.5 = 127.5 of green and blue, hence
    // the tolerance of 1. The white below is opaque, so alpha ends at 255.
    EXPECT_TRUE(near(pixelAt(rendered(*tinted, 300, 200), 150, 100), Colour{255, 127, 127, 255}, 1));

    auto small = kq::CIImage(solidImage(100, 50, kBlue));
    // The second argument goes on top. It is smaller than the receiver, yet the result keeps the
    // receiver's 300 x 200, with white where blue doesn't reach.
    auto framed = kq::compositeSourceOver(white, small);
    EXPECT_EQ(framed->extent(), NSMakeRect(0, 0, 300, 200));
    auto p = rendered(*framed, 300, 200);
    EXPECT_EQ(pixelAt(p, 50, 25), kBlue);
    EXPECT_EQ(pixelAt(p, 150, 25), kWhite);
    EXPECT_EQ(pixelAt(p, 50, 100), kWhite);
    // A missing overlay gives no image; the receiver is not passed through.
    EXPECT_EQ(kq::compositeSourceOver(white, nullptr), nullptr);
}

TEST(KqShorthandsCoreImage, NSImageHoldsOneCoreImageRepresentation) {
    auto ci = kq::CIImage(quadrantImage(40, 20));
    auto image = kq::nsImage(ci);
    ASSERT_EQ(image->representations().size(), 1u);
    auto rep = std::dynamic_pointer_cast<appkit::NSCIImageRep>(image->representations().front());
    ASSERT_NE(rep, nullptr);
    // The representation holds the Core Image image it was given rather than a rendered bitmap.
    EXPECT_EQ(rep->CIImage(), ci);
    EXPECT_EQ(image->size(), NSMakeSize(40, 20));
    EXPECT_TRUE(hasQuadrants(image));
}

TEST(KqShorthandsCoreImage, TintPaintsWhatIsVisibleAndLeavesTheReceiver) {
    // An opaque 10 x 10 square inside a transparent border of 3.
    appkit::NSImage::Pixels framed{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0)};
    for (int y = 3; y < 13; ++y) {
        for (int x = 3; x < 13; ++x) {
            // Four bytes per pixel, row by row: (3, 3) starts at (3 * 16 + 3) * 4 = 204. Columns
            // and rows 3 to 12 are painted.
            std::uint8_t* q = &framed.rgba[(y * 16 + x) * 4];
            q[0] = 200, q[1] = 100, q[2] = 50, q[3] = 255;
        }
    }
    auto image = NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(framed));
    auto tinted = kq::tintImage(image, appkit::NSColor::blueColor());
    ASSERT_NE(tinted, image);
    auto p = tinted->rgbaPixels();
    ASSERT_TRUE(p);
    // The tint replaces the colour: 200, 100, 50 becomes pure blue with nothing of the old shade
    // left. The next point is a corner of the square, which shows that the tint reaches its edge.
    EXPECT_EQ(pixelAt(*p, 8, 8), kBlue);
    EXPECT_EQ(pixelAt(*p, 3, 12), kBlue);
    // Points in the border must stay transparent; a tint that filled the whole rectangle would
    // give them an alpha of 255.
    EXPECT_EQ(pixelAt(*p, 1, 8).a, 0);
    EXPECT_EQ(pixelAt(*p, 14, 14).a, 0);
    // Compares the source's bytes with those it was built from, so a tint drawn into the receiver
    // itself would be noticed.
    EXPECT_EQ(image->rgbaPixels()->rgba, framed.rgba);
}

TEST(KqShorthandsCoreImage, ResizeStretchesIntoANewDecodedImage) {
    auto image = quadrantImage(100, 50);
    // The target size is taken as it is: 100 x 50 becomes 50 x 50 and the proportions are not
    // kept.
    auto squeezed = kq::resize(image, 50, 50);
    ASSERT_NE(squeezed, image);
    EXPECT_EQ(squeezed->size(), NSMakeSize(50, 50));
    ASSERT_EQ(squeezed->representations().size(), 1u);
    EXPECT_TRUE(hasQuadrants(squeezed));
    // One side of 0 gives an image of size 0 x 0, not a null pointer, so callers have to check the
    // size.
    EXPECT_EQ(kq::resize(image, 0, 50)->size(), NSMakeSize(0, 0));
}

TEST(KqShorthandsCoreImage, TIFFBasedConversionsAnswerNoneWithoutData) {
    auto image = quadrantImage(30, 20);
    EXPECT_EQ(kq::tiffRepSize(image), NSMakeSize(30, 20));
    EXPECT_EQ(kq::tiffRepPixelSize(image), (kq::TiffRepPixelSize{30, 20}));
    auto cg = kq::tiffRepresentationCGImage(image);
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->width(), 30);
    ASSERT_NE(kq::ciImage(image), nullptr);
    EXPECT_EQ(kq::ciImage(image)->extent(), NSMakeRect(0, 0, 30, 20));

    // The image has a size but no representations, so no TIFF data can be made from it.
    auto empty = NSImage::initWithSize(NSMakeSize(10, 10));
    EXPECT_EQ(kq::ciImage(empty), nullptr);
    EXPECT_EQ(kq::CIImage(empty), nullptr);
    EXPECT_EQ(kq::tiffRepresentationCGImage(empty), nullptr);
    EXPECT_FALSE(kq::tiffRepSize(empty));
    EXPECT_FALSE(kq::tiffRepPixelSize(empty));
}

}  // namespace
