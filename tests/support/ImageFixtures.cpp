/*
 * Draws small test images from a function of the position and checks pixels read back from them.
 * The drawing functions and the probes count y up from the bottom, while the pixel buffer holds
 * the top row first, so imageOf and pixelAt each flip the row. hasQuadrants goes through
 * pixelAtFraction and near, and names the first quadrant that differs.
 */
#include "ImageFixtures.h"

#include <cstdlib>

namespace orvex::test {

std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

bool near(const Colour& a, const Colour& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

namespace {

template <class F>
std::shared_ptr<appkit::NSImage> imageOf(int width, int height, F colourAt) {
    appkit::NSImage::Pixels p{width, height, {}};
    p.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // For a height of 4, the first stored row asks for y = 3.
            const Colour c = colourAt(x, height - 1 - row);
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                         static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.a)});
        }
    }
    return appkit::NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(p));
}

}  // namespace

std::shared_ptr<appkit::NSImage> quadrantImage(int width, int height) {
    return imageOf(width, height, [&](int x, int y) {
        // Doubling avoids rounding half the size: in a width of 5, columns 0 to 2 are left and 3
        // and 4 right.
        const bool right = 2 * x >= width, upper = 2 * y >= height;
        return upper ? (right ? kGreen : kRed) : (right ? kYellow : kBlue);
    });
}

std::shared_ptr<appkit::NSImage> solidImage(int width, int height, Colour colour) {
    return imageOf(width, height, [&](int, int) { return colour; });
}

std::shared_ptr<appkit::NSImage> bandImage(int width, int height, const std::vector<Colour>& colours) {
    // The product comes before the division so the bands cover the whole width: 3 colours over 10
    // columns give bands of 4, 3 and 3. The list must not be empty.
    return imageOf(width, height, [&](int x, int) { return colours[x * colours.size() / width]; });
}

// x and y must lie inside the image, as the index is not checked.
Colour pixelAt(const appkit::NSImage::Pixels& pixels, int x, int y) {
    const int row = pixels.height - 1 - y;
    const std::uint8_t* q = &pixels.rgba[(static_cast<std::size_t>(row) * pixels.width + x) * 4];
    return Colour{q[0], q[1], q[2], q[3]};
}

// Fractions are cut down to a whole pixel, so 0.75 of 8 is column 6. They must stay below 1, since
// 1.0 gives a column or row past the last.
Colour pixelAtFraction(const appkit::NSImage::Pixels& pixels, double fx, double fy) {
    return pixelAt(pixels, static_cast<int>(fx * pixels.width), static_cast<int>(fy * pixels.height));
}

::testing::AssertionResult hasQuadrants(const std::shared_ptr<appkit::NSImage>& image, const Quadrants& q,
                                        int tolerance) {
    auto p = image ? image->rgbaPixels() : std::nullopt;
    // A null image, one without pixels and an empty one all fail here, before a probe could index
    // outside the buffer.
    if (!p || p->width == 0 || p->height == 0) return ::testing::AssertionFailure() << "no pixels";
    const struct {
        const char* name;
        double fx, fy;
        Colour expected;
    } probes[] = {{"upper left", 0.25, 0.75, q.upperLeft},
                  {"upper right", 0.75, 0.75, q.upperRight},
                  {"lower left", 0.25, 0.25, q.lowerLeft},
                  {"lower right", 0.75, 0.25, q.lowerRight}};
    for (const auto& probe : probes) {
        const Colour got = pixelAtFraction(*p, probe.fx, probe.fy);
        if (!near(got, probe.expected, tolerance)) {
            return ::testing::AssertionFailure() << probe.name << " is " << got << ", not " << probe.expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orvex::test
