/*
 * Checks how wallpapers are built from artwork: a blurred, darkened backdrop with the artwork or
 * its aspect fill laid over it, or just the fill when the proportions are close enough. Results
 * are told apart by the kind of representation they hold, then rendered and sampled at chosen
 * pixels, with the aspect fill as reference where it should show through. The last test covers
 * artwork and sizes from which no picture can be made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "appkit/NSCIImageRep.h"
#include "support/ImageFixtures.h"

using appkit::NSImage;
using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// The image must not be null. The size check comes first so that front() is never called on an
// empty list.
bool isComposed(const std::shared_ptr<NSImage>& image) {
    const auto reps = image->representations();
    return reps.size() == 1 && std::dynamic_pointer_cast<appkit::NSCIImageRep>(reps.front()) != nullptr;
}

// White, blurred and taken down 3.5 stops in linear light: 2^-3.5 = 0.088, sRGB 84.
constexpr Colour kDarkenedWhite{84, 84, 84, 255};

TEST(NSImageKqWallpaper, BackdropKeepsTheExtentAndDarkensEvenAtTheEdges) {
    auto backdrop = kq::artworkBackground(solidImage(300, 200, kWhite));
    ASSERT_NE(backdrop, nullptr);
    ASSERT_TRUE(isComposed(backdrop));
    EXPECT_EQ(backdrop->representations().front()->size(), NSMakeSize(300, 200));
    auto p = backdrop->rgbaPixels();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 300);
    EXPECT_EQ(p->height, 200);
    // Corners and edges are sampled along with the centre because a blur that mixed in
    // transparency from outside the image would make them differ.
    for (auto [x, y] : {std::pair{0, 0}, {299, 199}, {150, 100}, {0, 100}, {299, 0}}) {
        EXPECT_TRUE(near(pixelAt(*p, x, y), kDarkenedWhite, 2)) << x << "," << y << " " << pixelAt(*p, x, y);
    }
}

TEST(NSImageKqWallpaper, SquareArtworkIsFittedAndCentredOverTheBackdrop) {
    // The ratios 1 and 1.78 differ by about 0.78, more than the margin of 0.1, so a composed image
    // is expected.
    auto wallpaper = kq::musicArtworkWallpaper(quadrantImage(500, 500), NSMakeSize(1920, 1080), 0.1f);
    ASSERT_NE(wallpaper, nullptr);
    ASSERT_TRUE(isComposed(wallpaper));
    EXPECT_EQ(wallpaper->size(), NSMakeSize(1920, 1080));
    auto p = wallpaper->rgbaPixels();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, 1920);
    ASSERT_EQ(p->height, 1080);
    // The 1080 x 1080 artwork spans x 420 to 1500, within a pixel.
    EXPECT_EQ(pixelAt(*p, 422, 800), kRed);
    // Column 1497 lies just inside the right edge at 1500, while 1502 below lies just outside it.
    // The heights 800 and 200 fall on either side of the middle at 540, so all four quadrants are
    // seen.
    EXPECT_EQ(pixelAt(*p, 1497, 800), kGreen);
    EXPECT_EQ(pixelAt(*p, 422, 200), kBlue);
    EXPECT_EQ(pixelAt(*p, 1497, 200), kYellow);
    EXPECT_EQ(pixelAt(*p, 960, 1079).a, 255);
    // Beyond it the backdrop is dark: the fill's blurred edge colours at a fraction of their light.
    for (int x : {0, 200, 417, 1502, 1919}) {
        const Colour c = pixelAt(*p, x, 800);
        EXPECT_EQ(c.a, 255);
        // A channel of 255 darkens to about 84, so the limit of 100 leaves some room for rounding.
        EXPECT_LT(std::max({c.r, c.g, c.b}), 100) << x << " " << c;
    }
}

TEST(NSImageKqWallpaper, CloseRatiosGiveTheFillItself) {
    auto artwork = quadrantImage(1600, 1000);
    // The artwork has ratio 1.6 and the target 1.7778. The difference of 0.1778 is within 0.2, so
    // the plain fill is returned without a backdrop.
    auto wallpaper = kq::musicArtworkWallpaper(artwork, NSMakeSize(1920, 1080), 0.2f);
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_FALSE(isComposed(wallpaper));
    auto fill = kq::resizeImageToFillSize(artwork, NSMakeSize(1920, 1080));
    EXPECT_EQ(wallpaper->size(), fill->size());
    EXPECT_EQ(wallpaper->rgbaPixels()->rgba, fill->rgbaPixels()->rgba);
    // A difference of 0.1777778 is more than 0.17, and no difference is ever at most 0 or less.
    for (float margin : {0.17f, 0.0f, -1.0f}) {
        EXPECT_TRUE(isComposed(kq::musicArtworkWallpaper(artwork, NSMakeSize(1920, 1080), margin))) << margin;
    }
}

TEST(NSImageKqWallpaper, EqualRatiosComposeWithAForegroundCoveringTheBackdrop) {
    // The ratios differ by 0, far within the margin of 10, yet the result is composed: equal
    // ratios are an exception to the rule that close ones give the fill.
    auto wallpaper = kq::musicArtworkWallpaper(quadrantImage(500, 500), NSMakeSize(1000, 1000), 10.0f);
    ASSERT_TRUE(isComposed(wallpaper));
    EXPECT_EQ(wallpaper->size(), NSMakeSize(1000, 1000));
    EXPECT_TRUE(hasQuadrants(wallpaper));
    auto p = wallpaper->rgbaPixels();
    // Full colours this near two opposite corners show that the foreground reaches the edges; the
    // backdrop would be much darker.
    EXPECT_EQ(pixelAt(*p, 2, 2), kBlue);
    EXPECT_EQ(pixelAt(*p, 997, 997), kGreen);
}

TEST(NSImageKqWallpaper, TallArtworkFitsTheHeight) {
    // Scaling by 400 / 800 makes the artwork 100 wide, so it spans x 150 to 250. Columns 152 and
    // 247 lie inside it and 140 lies on the darkened backdrop.
    auto wallpaper = kq::musicArtworkWallpaper(quadrantImage(200, 800), NSMakeSize(400, 400), 0.1f);
    ASSERT_TRUE(isComposed(wallpaper));
    auto p = wallpaper->rgbaPixels();
    ASSERT_TRUE(p);
    // 100 x 400 in the middle.
    EXPECT_EQ(pixelAt(*p, 152, 300), kRed);
    EXPECT_EQ(pixelAt(*p, 247, 100), kYellow);
    EXPECT_LT(pixelAt(*p, 140, 300).r, 120);
}

TEST(NSImageKqWallpaper, VistrelArtworkShowsTheFillOverItsBackdrop) {
    auto artwork = quadrantImage(500, 500);
    auto wallpaper = kq::vistrelArtworkForSize(artwork, NSMakeSize(960, 540));
    ASSERT_NE(wallpaper, nullptr);
    ASSERT_TRUE(isComposed(wallpaper));
    EXPECT_EQ(wallpaper->size(), NSMakeSize(960, 540));
    auto fill = kq::resizeImageToFillSize(artwork, NSMakeSize(960, 540))->rgbaPixels();
    auto p = wallpaper->rgbaPixels();
    ASSERT_TRUE(p && fill);
    // Points near two opposite corners are included because a fill that fell short of the edges
    // would leave the dark backdrop there.
    for (auto [x, y] : {std::pair{5, 5}, {480, 270}, {954, 534}, {200, 400}}) {
        EXPECT_TRUE(near(pixelAt(*p, x, y), pixelAt(*fill, x, y), 2)) << x << "," << y;
    }
}

TEST(NSImageKqWallpaper, DegenerateArtworkOrSizeIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto artwork = quadrantImage(50, 50);
    // A height of 0 makes the artwork's ratio infinite, and the answer is null rather than an
    // image.
    EXPECT_EQ(kq::musicArtworkWallpaper(NSImage::initWithSize(NSMakeSize(50, 0)), NSMakeSize(100, 100), 0.1f),
              nullptr);
    EXPECT_EQ(kq::musicArtworkWallpaper(nullptr, NSMakeSize(100, 100), 0.1f), nullptr);
    // The last size has a ratio of 1e300 / 1e-300, which overflows to infinity. For these sizes
    // either outcome is accepted: null, or an image that yields no pixels when rendered.
    for (auto size : {NSMakeSize(nan, 100), NSMakeSize(100, 0), NSMakeSize(0, 0), NSMakeSize(1e12, 100),
                      NSMakeSize(1e300, 1e-300)}) {
        auto wallpaper = kq::musicArtworkWallpaper(artwork, size, 0.1f);
        if (wallpaper) {
            EXPECT_FALSE(wallpaper->rgbaPixels()) << size.width << "x" << size.height;
        }
        auto vistrel = kq::vistrelArtworkForSize(artwork, size);
        if (vistrel) {
            EXPECT_FALSE(vistrel->rgbaPixels());
        }
    }
    // The image has a size, but nothing was ever drawn into it.
    EXPECT_EQ(kq::artworkBackground(NSImage::initWithSize(NSMakeSize(10, 10))), nullptr);
}

}  // namespace
