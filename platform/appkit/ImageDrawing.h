#pragma once

#include <cairo.h>

#include <cstdint>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSGeometry.h"
#include "appkit/NSGraphics.h"

namespace appkit {

class NSGraphicsContext;

// The Cairo operator of a compositing operation.
cairo_operator_t cairoOperator(NSCompositingOperation op);

// Draws the `source` part (in points of an image of `pointSize`; NSZeroRect: all of it) of a bitmap
// into `destination` of the context. A source reaching outside the image is cut to the image and the
// destination shrinks with it. `interpolation` below 0: the context's own.
void drawBitmap(NSGraphicsContext& context, const NSBitmapImageRep& bitmap, NSSize pointSize,
                NSRect destination, NSRect source, NSCompositingOperation op, double fraction,
                bool respectFlipped, std::int64_t interpolation);

}  // namespace appkit
