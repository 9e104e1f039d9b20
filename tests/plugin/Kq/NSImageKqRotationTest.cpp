/*
 * Turns, crops and scales small pictures of known colours, then reads the resulting bitmaps back
 * pixel by pixel. Four-colour quadrants show which corner went where, colour bands show which part
 * a crop kept, and a picture with a colour per pixel shows whether a quarter turn copied or
 * resampled. Coordinates run from the lower left, so a positive angle turns counter-clockwise.
 * Points and pixels are checked apart: `size()` gives points and `rgbaPixels()` the bitmap, whose
 * result has to be tested before it is dereferenced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "support/ImageFixtures.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// Every pixel but a frame of `inset` is drawn (opaque).
void expectCovered(const std::shared_ptr<NSImage>& image, int inset) {
    auto p = image->rgbaPixels();
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_TRUE(p);
    // Every third pixel is sampled in each direction: a 200 x 400 image with an inset of 1 gives
    // 66 x 133 samples.
    for (int y = inset; y < p->height - inset; y += 3) {
        for (int x = inset; x < p->width - inset; x += 3)
            ASSERT_EQ(pixelAt(*p, x, y).a, 255) << x << "," << y;
    }
}

// A counter-clockwise quarter turn takes the upper right to the upper left; a clockwise one takes the
// upper left there.
const Quadrants kQuarterLeft{kGreen, kYellow, kRed, kBlue};
// The two turns differ in all four corners, so a turn in the wrong direction cannot match by
// chance.
const Quadrants kQuarterRight{kBlue, kRed, kYellow, kGreen};

TEST(NSImageKqRotation, QuarterTurnsSwapTheSidesAndTurnCounterClockwise) {
    auto image = quadrantImage(400, 200);
    // The unary plus turns each lambda into a plain function pointer. Both then have one type,
    // which the braced list needs for its element type to be deduced.
    for (auto rotate :
         {+[](const std::shared_ptr<NSImage>&i, double d) { return kq::imageRotatedByDegrees(i, d); },
          +[](const std::shared_ptr<NSImage>&i, double d) {
              return kq::rotateIndividualImageDeg(i, static_cast<float>(d));
          }}) {
        auto left = rotate(image, 90);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->size(), NSMakeSize(200, 400));
        EXPECT_TRUE(hasQuadrants(left, kQuarterLeft));
        expectCovered(left, 1);
        auto right = rotate(image, -90);
        EXPECT_EQ(right->size(), NSMakeSize(200, 400));
        EXPECT_TRUE(hasQuadrants(right, kQuarterRight));
    }
    // Four turns later the source still has its own quadrants: a turn must draw into a new image.
    EXPECT_TRUE(hasQuadrants(image));
}

TEST(NSImageKqRotation, RotateIndividualImageUsesTheFirstRepresentationsPixels) {
    auto image = quadrantImage(40, 20);
    // The bitmap stays 40 x 20 while the image claims 10 x 5 points. A turn that went by the
    // points would give 5 x 10 instead of 20 x 40.
    image->setSize(NSMakeSize(10, 5));  // points differ from pixels
    auto turned = kq::rotateIndividualImageDeg(image, 90.0f);
    EXPECT_EQ(turned->size(), NSMakeSize(20, 40));
    EXPECT_TRUE(hasQuadrants(turned, kQuarterLeft));
    // An image made from a size alone has no representation to take pixels from, so the result is
    // null.
    EXPECT_EQ(kq::rotateIndividualImageDeg(NSImage::initWithSize(NSMakeSize(5, 5)), 90.0f), nullptr);
}

TEST(NSImageKqRotation, RotatedCanvasHoldsEveryAngle) {
    auto quarter = kq::imageRotatedByDegreess(quadrantImage(400, 200), 90);
    // The sizes are compared with a tolerance because the cosine of a right angle comes out as
    // about 6e-17 in doubles, not zero.
    EXPECT_NEAR(quarter->size().width, 200, 1e-9);
    EXPECT_NEAR(quarter->size().height, 400, 1e-9);
    EXPECT_TRUE(hasQuadrants(quarter, kQuarterLeft));

    auto diagonal = kq::imageRotatedByDegreess(solidImage(100, 100, kRed), 45);
    EXPECT_NEAR(diagonal->size().width, 100 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(diagonal->size().height, 100 * std::sqrt(2.0), 1e-9);
    auto p = diagonal->rgbaPixels();
    ASSERT_TRUE(p);
    // The corners of the canvas stay empty; the middle of each side touches the turned square.
    EXPECT_EQ(pixelAt(*p, 3, 3).a, 0);
    // The turned square covers points whose horizontal and vertical distances from the centre add
    // up to at most 70.7. For pixel (3, 3) they add up to about 134, far outside.
    EXPECT_EQ(pixelAt(*p, p->width - 4, p->height - 4).a, 0);
    EXPECT_EQ(pixelAtFraction(*p, 0.5, 0.5), kRed);
    // Three pixels in from the middle of a side the square is already some six pixels across, so
    // this sample is solid red and not a blended edge.
    EXPECT_EQ(pixelAt(*p, 3, p->height / 2), kRed);
    EXPECT_EQ(pixelAt(*p, p->width / 2, p->height - 4), kRed);
}

TEST(NSImageKqFit, AspectFillSourceIsTheCentredCrop) {
    struct Case {
        double iw, ih, rw, rh;
        appkit::NSRect source;
    };
    // The expected crop follows from the larger of the two ratios. For 400 x 200 into 100 x 100
    // they are 0.25 and 0.5; 100 / 0.5 gives a 200 x 200 source, starting at (400 - 200) / 2 =
    // 100. For 500 x 500 into 192 x 108 the larger is 0.384, hence 500 x 281.25 from y = 109.375.
    for (const Case& c : {Case{400, 200, 100, 100, NSMakeRect(100, 0, 200, 200)},
                          Case{200, 400, 100, 100, NSMakeRect(0, 100, 200, 200)},
                          Case{300, 200, 300, 200, NSMakeRect(0, 0, 300, 200)},
                          Case{500, 500, 192, 108, NSMakeRect(0, 109.375, 500, 281.25)}}) {
        const appkit::NSRect s = kq::fitSourceRect(NSMakeSize(c.iw, c.ih), NSMakeSize(c.rw, c.rh));
        EXPECT_NEAR(s.minX(), c.source.minX(), 1e-3) << c.iw << "x" << c.ih;
        EXPECT_NEAR(s.minY(), c.source.minY(), 1e-3) << c.iw << "x" << c.ih;
        EXPECT_NEAR(s.width(), c.source.width(), 1e-3) << c.iw << "x" << c.ih;
        EXPECT_NEAR(s.height(), c.source.height(), 1e-3) << c.iw << "x" << c.ih;
    }
}

TEST(NSImageKqFit, ImageToFitSizeShowsTheCentreAndLeavesEmptyImagesAlone) {
    // Each band is 100 wide and the centred crop runs from x = 100 to 300, which is exactly the
    // two green ones. Any red or blue in the result means the crop is off centre.
    auto bands = bandImage(400, 200, {kRed, kGreen, kGreen, kBlue});
    for (auto fit : {kq::imageToFitSize, kq::imageCroppedToFitSize}) {
        auto fitted = fit(bands, NSMakeSize(100, 100));
        ASSERT_NE(fitted, bands);
        EXPECT_EQ(fitted->size(), NSMakeSize(100, 100));
        auto p = fitted->rgbaPixels();
        ASSERT_TRUE(p);
        for (int x = 2; x < 98; x += 5)
            ASSERT_TRUE(near(pixelAt(*p, x, 50), kGreen, 2)) << x << pixelAt(*p, x, 50);
    }
    // With a width of zero there is no ratio to scale by; the very same image comes back, not a
    // copy.
    auto flat = NSImage::initWithSize(NSMakeSize(0, 50));
    EXPECT_EQ(kq::imageToFitSize(flat, NSMakeSize(100, 100)), flat);
}

TEST(NSImageKqFit, CropImageFrameEnlargesTheRegionToTheWholeImage) {
    auto cropped = kq::cropImageFrame(quadrantImage(100, 100), NSMakeRect(0, 0, 50, 50));
    EXPECT_EQ(cropped->size(), NSMakeSize(100, 100));
    EXPECT_TRUE(hasQuadrants(cropped, {kBlue, kBlue, kBlue, kBlue}));
    // The origin is the lower left corner: (0, 0) picked the blue quadrant above, (50, 50) picks
    // the green one at the upper right.
    auto upperRight = kq::cropImageFrame(quadrantImage(100, 100), NSMakeRect(50, 50, 50, 50));
    EXPECT_TRUE(hasQuadrants(upperRight, {kGreen, kGreen, kGreen, kGreen}));
}

TEST(NSImageKqFit, ScaleImageStretchesTheWholeImageOrRefusesAnInvalidOne) {
    // The receiver is plain white so that it would show if it were drawn in place of the second
    // argument.
    auto receiver = solidImage(5, 5, kWhite);
    auto squeezed = kq::scaleImage(receiver, quadrantImage(100, 50), NSMakeSize(30, 30));
    ASSERT_NE(squeezed, nullptr);
    EXPECT_EQ(squeezed->size(), NSMakeSize(30, 30));
    EXPECT_TRUE(hasQuadrants(squeezed));
    EXPECT_EQ(kq::scaleImage(receiver, NSImage::initWithSize(NSMakeSize(10, 10)), NSMakeSize(30, 30)),
              nullptr);
    EXPECT_EQ(kq::scaleImage(receiver, nullptr, NSMakeSize(30, 30)), nullptr);
}

TEST(NSImageKqFit, ResizeToFitScalesByTheSmallerRatio) {
    struct Case {
        double w, h, boxW, boxH, outW, outH;
    };
    // The first case fits the height: scaling by the width alone would give 100 x 50.
    for (const Case& c : {Case{200, 100, 100, 20, 40, 20}, Case{100, 200, 50, 50, 25, 50},
                          Case{200, 100, 100, 100, 100, 50}, Case{50, 50, 200, 100, 100, 100}}) {
        auto fitted = kq::resizeToFit(quadrantImage(static_cast<int>(c.w), static_cast<int>(c.h)),
                                      NSMakeSize(c.boxW, c.boxH));
        EXPECT_NEAR(fitted->size().width, c.outW, 1e-4)
            << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
        EXPECT_NEAR(fitted->size().height, c.outH, 1e-4)
            << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
        EXPECT_LE(fitted->size().width, c.boxW + 1e-4);
        EXPECT_LE(fitted->size().height, c.boxH + 1e-4);
        EXPECT_TRUE(hasQuadrants(fitted));
    }
}

TEST(NSImageKqFit, ResizeImageByAFactor) {
    auto doubled = kq::resizeImage(nullptr, quadrantImage(30, 40), 2);
    EXPECT_EQ(doubled->size(), NSMakeSize(60, 80));
    EXPECT_TRUE(hasQuadrants(doubled));
}

TEST(NSImageKqFit, DegenerateSizesGiveEmptyImagesWithoutAllocating) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto image = quadrantImage(20, 10);
    auto flat = NSImage::initWithSize(NSMakeSize(40, 0));
    // All the calls run while this list is built, before the first check. A result may lack a
    // bitmap but must not be null.
    for (const auto& result :
         {kq::resizeToFit(flat, NSMakeSize(10, 10)), kq::resizeToFit(image, NSMakeSize(nan, nan)),
          kq::resizeImage(nullptr, image, nan), kq::resizeImage(nullptr, image, 1e30),
          kq::resizeToFit(image, NSMakeSize(1e300, 1e300)), kq::imageRotatedByDegrees(flat, 90),
          kq::imageRotatedByDegreess(image, nan), kq::imageToFitSize(image, NSMakeSize(nan, 10)),
          kq::cropImageFrame(image, NSMakeRect(nan, 0, 5, 5))}) {
        ASSERT_NE(result, nullptr);
        auto p = result->rgbaPixels();
        if (p) {
            // The product is taken in 64 bits, since two large int sides could overflow before the
            // comparison.
            EXPECT_LE(static_cast<std::int64_t>(p->width) * p->height, 40 * 40);
        }
    }
}

}  // namespace

namespace {

// Every pixel a colour of its own, so a turn that resamples anything shows.
std::shared_ptr<NSImage> distinctPixelsImage(int width, int height) {
    NSImage::Pixels p{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // Rows are appended from row 0 on while y counts the other way: of 20 rows, row 0 has
            // y = 19. At 40 x 20 the largest components are 39 * 6 = 234 and 19 * 12 = 228, so
            // none wraps past a byte.
            const int y = height - 1 - row;
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 12),
                                         static_cast<std::uint8_t>(200), 255});
        }
    }
    return NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(p));
}

// Where pixel (x, y) of a w x h image lands after a counter-clockwise turn of `quarters` quarter turns.
std::pair<int, int> turnedPixel(int x, int y, int w, int h, int quarters) {
    // Adding 4 before the second remainder brings negative turns into range: -1 becomes 3. As an
    // example of one quarter turn, the upper right pixel (39, 19) of a 40 x 20 image lands at (0,
    // 39), the upper left.
    switch ((quarters % 4 + 4) % 4) {
        case 1:
            return {h - 1 - y, x};
        case 2:
            return {w - 1 - x, h - 1 - y};
        case 3:
            return {y, w - 1 - x};
        default:
            return {x, y};
    }
}

TEST(NSImageKqRotation, QuarterAndHalfTurnsMoveEveryPixelExactly) {
    const int w = 40, h = 20;
    auto image = distinctPixelsImage(w, h);
    const auto source = image->rgbaPixels();
    ASSERT_TRUE(source);
    struct Case {
        const char* member;
        double degrees;
        std::shared_ptr<NSImage> turned;
    };
    const Case cases[] = {
        {"imageRotatedByDegrees", 90, kq::imageRotatedByDegrees(image, 90)},
        {"imageRotatedByDegrees", -90, kq::imageRotatedByDegrees(image, -90)},
        {"rotateIndividualImageDeg", 90, kq::rotateIndividualImageDeg(image, 90.0f)},
        {"rotateIndividualImageDeg", -90, kq::rotateIndividualImageDeg(image, -90.0f)},
        {"imageRotatedByDegreess", 90, kq::imageRotatedByDegreess(image, 90)},
        {"imageRotatedByDegreess", 180, kq::imageRotatedByDegreess(image, 180)},
        {"imageRotatedByDegreess", 270, kq::imageRotatedByDegreess(image, 270)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.degrees));
        ASSERT_NE(c.turned, nullptr);
        const auto p = c.turned->rgbaPixels();
        ASSERT_TRUE(p);
        const int quarters = static_cast<int>(c.degrees / 90);
        // For -90 degrees `quarters` is -1 and the remainder is -1, which still counts as true, so
        // the sides swap for either direction.
        ASSERT_EQ(p->width, quarters % 2 ? h : w);
        ASSERT_EQ(p->height, quarters % 2 ? w : h);
        // Mismatches are counted so that a wrong turn gives one failure per case, not up to 800.
        int moved = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto [tx, ty] = turnedPixel(x, y, w, h, quarters);
                moved += pixelAt(*p, tx, ty) == pixelAt(*source, x, y) ? 0 : 1;
            }
        }
        EXPECT_EQ(moved, 0) << "pixels not carried over exactly";
    }
}

TEST(NSImageKqFit, FittedBitmapsHaveTheFittedPixelSize) {
    struct Case {
        int w, h;
        double boxW, boxH;
        int outW, outH;
    };
    // A fractional side is rounded up: 300 x 100 in 100 x 100 gives 33.3 rows, hence 34. An exact
    // one must stay as it is: 200 * 0.2 is 40, and a rounding error in the ratio must not make it
    // 41.
    for (const Case& c : {Case{200, 100, 100, 20, 40, 20}, Case{300, 100, 100, 100, 100, 34},
                          Case{100, 300, 70, 70, 24, 70}, Case{30, 10, 100, 100, 100, 34}}) {
        auto fitted = kq::resizeToFit(quadrantImage(c.w, c.h), NSMakeSize(c.boxW, c.boxH));
        const auto p = fitted->rgbaPixels();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.outW) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(p->height, c.outH) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    }
}

}  // namespace
