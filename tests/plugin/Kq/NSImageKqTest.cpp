/*
 * Checks the aspect fill of an image, which takes a centred crop of the source and scales it to a
 * target size, together with the crop rectangle and the width to height ratio. Some tests encode
 * coordinates in the pixels and read back which source pixel landed where. Others draw the same
 * crop by hand into a new image and compare the two bitmaps byte for byte. The expected numbers
 * depend on rounding as well as geometry, so a change to the arithmetic shows up here.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kq/Classes/Categories/NSImage+Kq.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSMakeSize;

namespace {

// Every pixel carries its own column (red, high bits in blue) and row (green, low bits of blue), so a
// crop shows where it came from.
std::shared_ptr<NSImage> coordinateImage(int width, int height) {
    NSImage::Pixels p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Column 300, row 10 becomes red 44, green 10, blue 16. Blue has four bits for each
            // high part, so the encoding is unique up to 4095 in both directions. Alpha stays at
            // 255 so that premultiplying leaves the other channels unchanged.
            p.rgba.insert(p.rgba.end(),
                          {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
                           static_cast<std::uint8_t>(x / 256 * 16 + y / 256), 255});
        }
    }
    return NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(p));
}

struct Source {
    int column, row;
};

// Reverses the encoding of coordinateImage: red 44, green 10, blue 16 gives column 44 + 256 * 1 =
// 300 and row 10. It only makes sense for unscaled crops, since interpolated pixels would decode
// to meaningless coordinates.
Source sourceOf(const NSImage::Pixels& p, int x, int y) {
    const auto* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {q[0] + 256 * (q[2] / 16), q[1] + 256 * (q[2] % 16)};
}

// One crop at scale 1: side equals the shorter edge of the source, so pixels are moved but not
// resampled and can be decoded exactly.
struct CropCase {
    int width, height, side;
    int firstColumn, firstRow;  // top-left pixel of the crop, rows counted from the top
};

class ResizeImageToFillSizeTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(ResizeImageToFillSizeTest, SquareCropShowsTheCentreOfTheArtwork) {
    const CropCase c = GetParam();
    auto source = coordinateImage(c.width, c.height);
    auto square = kq::resizeImageToFillSize(source, NSMakeSize(c.side, c.side));
    ASSERT_NE(square, nullptr);
    // The result has to be a new image even for 300 x 300 to 300, where the crop is the whole
    // source.
    ASSERT_NE(square, source);
    EXPECT_EQ(square->size(), NSMakeSize(c.side, c.side));
    auto pixels = square->rgbaPixels();
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, c.side);
    ASSERT_EQ(pixels->height, c.side);
    // Samples every seventh pixel in both directions. An ASSERT ends the test at the first
    // mismatch instead of reporting thousands of them.
    for (int y = 0; y < c.side; y += 7) {
        for (int x = 0; x < c.side; x += 7) {
            const Source s = sourceOf(*pixels, x, y);
            ASSERT_EQ(s.column, c.firstColumn + x) << x << "," << y;
            ASSERT_EQ(s.row, c.firstRow + y) << x << "," << y;
        }
    }
    EXPECT_EQ(source->size(), NSMakeSize(c.width, c.height));  // the receiver is left alone
}

// For 640 x 480 the overhang is 160 columns, so the crop starts at 160 / 2 = 80. For 301 x 200 it
// is 101, with 50 columns cut on the left and 51 on the right.
INSTANTIATE_TEST_SUITE_P(Artwork, ResizeImageToFillSizeTest,
                         ::testing::Values(CropCase{640, 480, 480, 80, 0}, CropCase{480, 640, 480, 0, 80},
                                           CropCase{300, 300, 300, 0, 0},
                                           // Odd overhang: the extra column goes right, the extra row
                                           // (origin bottom left) goes to the top.
                                           CropCase{301, 200, 200, 50, 0}, CropCase{200, 301, 200, 0, 51}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique in the suite, hence a form such as 640x480To480.
                             const CropCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "To" +
                                    std::to_string(c.side);
                         });

TEST(NSImageKqTest, SourceRectangleFollowsTheSinglePrecisionRatios) {
    struct Case {
        double w, h, W, H;
        appkit::NSRect expected;
    };
    // For 500 x 500 to 1920 x 1080 the larger ratio is 1920 / 500 = 3.84, the height is 1080 /
    // 3.84 = 281.25, cut to 281, and the origin is (500 - 281) / 2 = 109.5, cut to 109. For 300 to
    // 100 the ratio in single precision lies just above a third, so 100 divided by it falls just
    // short of 300 and the width becomes 299.
    const Case cases[] = {
        {640, 480, 480, 480, NSMakeRect(80, 0, 480, 480)},
        {200, 400, 200, 200, NSMakeRect(0, 100, 200, 200)},
        {400, 200, 200, 200, NSMakeRect(100, 0, 200, 200)},
        {300, 200, 300, 200, NSMakeRect(0, 0, 300, 200)},
        {300, 300, 100, 100, NSMakeRect(0, 0, 299, 300)},
        {500, 500, 1920, 1080, NSMakeRect(0, 109, 500, 281)},
        {301, 200, 100, 100, NSMakeRect(50, 0, 200, 200)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kq::fillSourceRect(NSMakeSize(c.w, c.h), NSMakeSize(c.W, c.H)), c.expected)
            << c.w << "x" << c.h << " -> " << c.W << "x" << c.H;
    }
}

TEST(NSImageKqTest, ResultHasTheTargetSizeWhateverTheReceiver) {
    for (const auto& target : {NSMakeSize(100, 100), NSMakeSize(1920, 1080), NSMakeSize(7, 300)}) {
        auto result = kq::resizeImageToFillSize(coordinateImage(300, 300), target);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->size(), target);
        EXPECT_EQ(result->rgbaPixels()->width, target.width);
        EXPECT_EQ(result->rgbaPixels()->height, target.height);
    }
    // A smaller receiver is scaled up to fill the target all the same.
    auto up = kq::resizeImageToFillSize(coordinateImage(10, 20), NSMakeSize(40, 40));
    const auto pixels = *up->rgbaPixels();
    // The first and last pixels must be fully opaque: scaling up may not blend the corners with
    // transparency from beyond the source.
    EXPECT_EQ(pixels.rgba[3], 255);
    EXPECT_EQ(pixels.rgba[pixels.rgba.size() - 1], 255);
    EXPECT_EQ(kq::resizeImageToFillSize(nullptr, NSMakeSize(10, 10)), nullptr);
}

// What drawing the crop into a new image gives, the way the aspect fill is defined.
std::shared_ptr<NSImage> drawnFill(const std::shared_ptr<NSImage>& image, appkit::NSSize size) {
    auto drawn = NSImage::initWithSize(size);
    // Drawing goes to the image that has the focus, so the lock must come before drawInRect and
    // the unlock before the bitmap is read.
    drawn->lockFocus();
    image->drawInRect(
        appkit::NSRect{{0, 0}, size}, kq::fillSourceRect(image->size(), size),
        appkit::NSCompositingOperationCopy, 1.0, true,
        foundation::Value(foundation::Value::Dictionary{
            {appkit::NSImageHintInterpolation, foundation::Value(appkit::NSImageInterpolationLow)}}));
    drawn->unlockFocus();
    return drawn;
}

// The premultiplied pixels as the bitmap holds them.
std::vector<std::uint8_t> surfaceBytes(const NSImage& image) {
    auto bitmap = image.drawingBitmap();
    cairo_surface_t* surface = bitmap->cairoSurface();
    // Cairo requires a flush before the pixel memory is read directly, or pending drawing may be
    // missing from it. The returned vector is a copy, so it can serve as a snapshot while the
    // image is drawn on later.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    return {data,
            data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * bitmap->pixelsHigh()};
}

std::shared_ptr<NSImage> translucentImage(int width, int height) {
    NSImage::Pixels p{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        // The casts wrap at 256, so alpha runs 0, 3, 6 up to 255 at i = 85 and then restarts at 2.
        // The image thus covers fully transparent, partly transparent and opaque pixels, where
        // rounding in premultiplication would show.
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                                     static_cast<std::uint8_t>(i * 29), static_cast<std::uint8_t>(i * 3)});
    }
    return NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(p));
}

TEST(NSImageKqTest, FillGivesExactlyThePixelsThatDrawingTheCropGives) {
    struct Case {
        std::shared_ptr<NSImage> image;
        appkit::NSSize target;
    };
    auto halfPoints = coordinateImage(64, 64);
    halfPoints->setSize(NSMakeSize(32, 32));  // two pixels a point
    // The cases cover equal sizes, a crop without scaling, real scaling from 300 to 100, and a
    // source whose 64 pixels span 32 points, where points and pixels must not be confused.
    const Case cases[] = {
        {coordinateImage(300, 300), NSMakeSize(300, 300)}, {translucentImage(50, 50), NSMakeSize(50, 50)},
        {coordinateImage(300, 200), NSMakeSize(300, 200)}, {coordinateImage(640, 480), NSMakeSize(480, 480)},
        {coordinateImage(300, 300), NSMakeSize(100, 100)}, {halfPoints, NSMakeSize(32, 32)},
    };
    for (const Case& c : cases) {
        auto filled = kq::resizeImageToFillSize(c.image, c.target);
        auto drawn = drawnFill(c.image, c.target);
        // Sizes are asserted first because the byte comparison below means little between bitmaps
        // of different shapes.
        ASSERT_EQ(filled->size(), drawn->size());
        ASSERT_EQ(filled->drawingBitmap()->pixelsWide(), drawn->drawingBitmap()->pixelsWide());
        ASSERT_EQ(filled->drawingBitmap()->pixelsHigh(), drawn->drawingBitmap()->pixelsHigh());
        EXPECT_EQ(filled->drawingBitmap()->size(), drawn->drawingBitmap()->size());
        EXPECT_TRUE(surfaceBytes(*filled) == surfaceBytes(*drawn))
            << c.image->size().width << "x" << c.image->size().height << " -> " << c.target.width;
    }
}

TEST(NSImageKqTest, DrawingIntoTheFillOrItsSourceLeavesTheOtherAlone) {
    auto paint = [](const std::shared_ptr<NSImage>& image) {
        image->lockFocus();
        appkit::NSColor::colorWithRed(1, 0, 0, 1)->set();
        appkit::NSRectFillUsingOperation(NSMakeRect(0, 0, 10, 10), appkit::NSCompositingOperationCopy);
        image->unlockFocus();
    };
    auto source = coordinateImage(40, 40);
    const auto original = surfaceBytes(*source);
    // Source and target are both 40 x 40, so the fill has the same bytes as the source and both
    // can be compared with one snapshot.
    auto square = kq::resizeImageToFillSize(source, NSMakeSize(40, 40));
    paint(square);
    EXPECT_TRUE(surfaceBytes(*source) == original);
    EXPECT_FALSE(surfaceBytes(*square) == original);

    // This second fill must be made before the source is painted; it then has to keep the old
    // pixels.
    auto other = kq::resizeImageToFillSize(source, NSMakeSize(40, 40));
    paint(source);
    EXPECT_TRUE(surfaceBytes(*other) == original);
    EXPECT_FALSE(surfaceBytes(*source) == original);
}

TEST(NSImageKqTest, ImageRatioIsWidthOverHeight) {
    // The tolerance of a few units in the last place demands a double precision result; 4 / 3 in
    // single precision would differ from the eighth digit on.
    EXPECT_DOUBLE_EQ(kq::imageRatio(NSImage::initWithSize(NSMakeSize(640, 480))), 1.3333333333333333);
    EXPECT_EQ(kq::imageRatio(NSImage::initWithSize(NSMakeSize(5, 0))),
              std::numeric_limits<double>::infinity());
    // Zero over zero is NaN, which is unequal even to itself, so it needs isnan rather than
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(kq::imageRatio(NSImage::initWithSize(NSMakeSize(0, 0)))));
}

}  // namespace
