#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>

#include "appkit/NSImage.h"

namespace orvex::test {

struct Colour {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& c);
// Every channel within `tolerance`.
bool near(const Colour& a, const Colour& b, int tolerance);

inline constexpr Colour kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// An opaque image of one colour per quadrant (y up): upper left red, upper right green, lower left
// blue, lower right yellow.
std::shared_ptr<appkit::NSImage> quadrantImage(int width, int height);
std::shared_ptr<appkit::NSImage> solidImage(int width, int height, Colour colour);
// Vertical bands of the colours, equally wide, left to right.
std::shared_ptr<appkit::NSImage> bandImage(int width, int height, const std::vector<Colour>& colours);

// The non-premultiplied pixel at (x, y), y counted up from the bottom row (0).
Colour pixelAt(const appkit::NSImage::Pixels& pixels, int x, int y);
// The pixel at a fraction of the width and height, from the bottom left.
Colour pixelAtFraction(const appkit::NSImage::Pixels& pixels, double fx, double fy);

struct Quadrants {
    Colour upperLeft, upperRight, lowerLeft, lowerRight;
};
// As quadrantImage draws them.
inline constexpr Quadrants kQuadrants{kRed, kGreen, kBlue, kYellow};
// Each quadrant's centre, away from the edges where pixels blend, is its colour (within `tolerance`).
::testing::AssertionResult hasQuadrants(const std::shared_ptr<appkit::NSImage>& image,
                                        const Quadrants& quadrants = kQuadrants, int tolerance = 0);

}  // namespace orvex::test
