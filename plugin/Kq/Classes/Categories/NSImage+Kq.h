#pragma once

#include <memory>

#include "appkit/NSGeometry.h"
#include "appkit/NSImage.h"

namespace kq {

// A new image of exactly `size` holding the centred part of `image` that, scaled uniformly,
// covers it (aspect fill); the overhang of one axis is cut in equal halves. nullptr for no image.
std::shared_ptr<appkit::NSImage> resizeImageToFillSize(const std::shared_ptr<appkit::NSImage>& image,
                                                       appkit::NSSize size);

// The part of an image of `imageSize` (in its points, origin bottom left) that the aspect fill to
// `targetSize` draws from. The two scale ratios are held in single precision, which decides some
// crop sizes: 300 x 300 to 100 x 100 draws from (0, 0, 299, 300).
appkit::NSRect fillSourceRect(appkit::NSSize imageSize, appkit::NSSize targetSize);

// The image's width over its height (0 for no image).
double imageRatio(const std::shared_ptr<appkit::NSImage>& image);

}  // namespace kq
