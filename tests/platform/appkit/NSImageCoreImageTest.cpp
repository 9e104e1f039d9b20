/*
 * Tests NSImage where pixels change their form or place: images held only as a Core Image, TIFF
 * written and read again, copies, partial drawing, and the order in which NSAffineTransform
 * applies its steps. Many checks use an image with a different colour in each quarter, so that a
 * flip or a swap of sides is seen and not only a lost picture. Pixels are compared exactly, except
 * after TIFF, where a byte may be off by one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "appkit/NSAffineTransform.h"
#include "appkit/NSBezierPath.h"
#include "appkit/NSCIImageRep.h"
#include "appkit/NSColor.h"
#include "appkit/NSImage.h"
#include "coreimage/CIColor.h"
#include "coreimage/CIImage.h"
#include "support/ImageFixtures.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// Wraps the bitmap of the given image, which must have one, in a Core Image and makes that the
// only representation. The new image starts with size zero, so the size it later reports comes
// from the representation.
std::shared_ptr<NSImage> coreImageOnly(const std::shared_ptr<NSImage>& from) {
    auto ci = appkit::CIImageNSAppKitAdditions::initWithBitmapImageRep(*from->bitmapRepresentation());
    auto image = NSImage::initWithSize(appkit::NSZeroSize);
    image->addRepresentation(appkit::NSCIImageRep::imageRepWithCIImage(ci));
    return image;
}

TEST(NSImageCoreImage, CoreImageOnlyImagesDrawReadAndEncode) {
    auto image = coreImageOnly(quadrantImage(40, 20));
    EXPECT_EQ(image->size(), NSMakeSize(40, 20));
    EXPECT_TRUE(image->isValid());
    EXPECT_TRUE(hasQuadrants(image));
    auto png = image->PNGRepresentation();
    ASSERT_TRUE(png);
    EXPECT_TRUE(hasQuadrants(NSImage::initWithData(*png)));

    auto canvas = NSImage::initWithSize(NSMakeSize(80, 40));
    canvas->lockFocus();
    // Twice the image's size, so this also goes through scaling; the quarters must stay where they
    // are.
    image->drawInRect(NSMakeRect(0, 0, 80, 40), appkit::NSCompositingOperationCopy, 1.0);
    canvas->unlockFocus();
    EXPECT_TRUE(hasQuadrants(canvas));

    // Drawing into it starts from what it shows.
    image->lockFocus();
    // Nothing is drawn between the two calls, so the quarters seen afterwards can only be the
    // earlier content.
    image->unlockFocus();
    EXPECT_TRUE(hasQuadrants(image));
}

TEST(NSImageCoreImage, TIFFRoundTripKeepsPixelsAndAlpha) {
    auto image = quadrantImage(7, 5);
    // Two pixels of four bytes each: a dark one at alpha 128, about half, and a white one at alpha
    // 0.
    appkit::NSImage::Pixels translucent{2, 1, {10, 20, 30, 128, 255, 255, 255, 0}};
    for (const auto& source : {image, NSImage::initWithBitmapImageRep(
                                          appkit::NSBitmapImageRep::imageRepWithPixels(translucent))}) {
        auto tiff = source->TIFFRepresentation();
        ASSERT_TRUE(tiff);
        // A TIFF file starts with "II" or "MM", which names its byte order; both are accepted.
        EXPECT_TRUE((*tiff)[0] == 'I' || (*tiff)[0] == 'M');
        auto back = NSImage::initWithData(*tiff);
        ASSERT_NE(back, nullptr);
        auto a = source->rgbaPixels(), b = back->rgbaPixels();
        ASSERT_EQ(a->width, b->width);
        for (std::size_t i = 0; i < a->rgba.size(); ++i) EXPECT_NEAR(a->rgba[i], b->rgba[i], 1) << i;
    }
    // An image with a size but no pixels has nothing to encode and gives no TIFF.
    EXPECT_FALSE(NSImage::initWithSize(NSMakeSize(5, 5))->TIFFRepresentation());
}

TEST(NSImageCoreImage, CopySharesNoPixelsAndValidityNeedsPixels) {
    auto image = solidImage(10, 10, kRed);
    auto copy = image->copy();
    ASSERT_NE(copy, image);
    EXPECT_EQ(copy->size(), image->size());
    copy->lockFocus();
    appkit::NSColor::blueColor()->set();
    appkit::NSRectFillUsingOperation(NSMakeRect(0, 0, 10, 10), appkit::NSCompositingOperationCopy);
    copy->unlockFocus();
    // The copy was painted blue; the original must still be red, which it would not be if both
    // drew into the same pixels.
    EXPECT_EQ(pixelAt(*copy->rgbaPixels(), 5, 5), kBlue);
    EXPECT_EQ(pixelAt(*image->rgbaPixels(), 5, 5), kRed);

    EXPECT_TRUE(image->isValid());
    EXPECT_FALSE(NSImage::initWithSize(NSMakeSize(10, 10))->isValid());
    // A Core Image made from a colour alone has no bounds, so there is no finite set of pixels to
    // read. The image counts as invalid although it has a representation.
    auto generator = NSImage::initWithSize(appkit::NSZeroSize);
    generator->addRepresentation(appkit::NSCIImageRep::imageRepWithCIImage(
        coreimage::CIImage::imageWithColor(coreimage::CIColor(1, 0, 0, 1))));
    EXPECT_FALSE(generator->isValid());
    EXPECT_FALSE(generator->rgbaPixels());
}

TEST(NSImageCoreImage, DrawAtPointUsesTheSourceSize) {
    auto canvas = NSImage::initWithSize(NSMakeSize(40, 40));
    canvas->lockFocus();
    // The source rectangle is the upper left quarter, as y counts from the bottom. It is drawn at
    // its own 10 by 10 size and covers 20 to 30 both ways: (25, 25) is red, and (35, 35), which
    // the whole 20 by 20 image would reach, stays empty.
    quadrantImage(20, 20)->drawAtPoint(appkit::NSPoint{20, 20}, NSMakeRect(0, 10, 10, 10),
                                       appkit::NSCompositingOperationSourceOver, 1.0);
    canvas->unlockFocus();
    auto p = canvas->rgbaPixels();
    EXPECT_EQ(pixelAt(*p, 25, 25), kRed);
    EXPECT_EQ(pixelAt(*p, 35, 35).a, 0);
    EXPECT_EQ(pixelAt(*p, 10, 10).a, 0);
}

TEST(NSAffineTransform, LaterCallsApplyFirstAndTurnCounterClockwise) {
    appkit::NSAffineTransform t;
    t.translateXBy(10, 0);
    t.rotateByDegrees(90);
    t.translateXBy(1, 0);
    // Applied in the order of the calls instead, the point would go to (11, 0), then (0, 11), and
    // end at (1, 11).
    const appkit::NSPoint p = t.transformPoint(appkit::NSPoint{1, 0});  // 10 + R(2, 0) = (10, 2)
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);

    auto path = appkit::NSBezierPath::bezierPathWithRect(NSMakeRect(0, 0, 100, 100));
    appkit::NSAffineTransform turn;
    turn.rotateByDegrees(45);
    path.transformUsingAffineTransform(turn);
    // The turn is about the origin, the square's corner. Its other corners go to about (70.7,
    // 70.7), (0, 141.4) and (-70.7, 70.7), so the left edge is at -100 times the sine of 45
    // degrees, and both sides of the bounds are the diagonal, 100 times the root of 2.
    const appkit::NSRect b = path.bounds();
    EXPECT_NEAR(b.minX(), -70.71067811865476, 1e-9);
    EXPECT_NEAR(b.width(), 141.4213562373095, 1e-9);
    EXPECT_NEAR(b.height(), 141.4213562373095, 1e-9);
}

}  // namespace
