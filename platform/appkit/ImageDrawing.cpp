/*
 * Draws a bitmap into a graphics context through Cairo, scaling a source rectangle in points to a
 * destination rectangle. drawBitmap trims the source to the image, converts it to pixel
 * coordinates and sets up clip, transform and pattern before painting. cairoOperator and
 * cairoFilter translate the AppKit compositing and interpolation values it is given. Geometry that
 * is empty, negative or not finite draws nothing, and the Cairo state is restored after painting.
 */
#include "appkit/ImageDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "appkit/NSGraphicsContext.h"

namespace appkit {

namespace {

// Infinite or NaN coordinates are kept away from Cairo, where a bad matrix would put the context
// into a lasting error state.
bool isFiniteRect(const NSRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

cairo_operator_t cairoOperator(NSCompositingOperation op) {
    switch (op) {
        case NSCompositingOperationClear:
            return CAIRO_OPERATOR_CLEAR;
        case NSCompositingOperationCopy:
            return CAIRO_OPERATOR_SOURCE;
        case NSCompositingOperationSourceOver:
            return CAIRO_OPERATOR_OVER;
        case NSCompositingOperationSourceIn:
            return CAIRO_OPERATOR_IN;
        case NSCompositingOperationSourceOut:
            return CAIRO_OPERATOR_OUT;
        case NSCompositingOperationSourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case NSCompositingOperationDestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case NSCompositingOperationDestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case NSCompositingOperationDestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case NSCompositingOperationDestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case NSCompositingOperationXOR:
            return CAIRO_OPERATOR_XOR;
        case NSCompositingOperationPlusLighter:
            return CAIRO_OPERATOR_ADD;
        case NSCompositingOperationMultiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case NSCompositingOperationScreen:
            return CAIRO_OPERATOR_SCREEN;
        case NSCompositingOperationOverlay:
            return CAIRO_OPERATOR_OVERLAY;
        case NSCompositingOperationDarken:
            return CAIRO_OPERATOR_DARKEN;
        case NSCompositingOperationLighten:
            return CAIRO_OPERATOR_LIGHTEN;
    }
    // Reached only by a value that matches none of the cases; it is treated as ordinary
    // source-over.
    return CAIRO_OPERATOR_OVER;
}

namespace {

// The default branch takes in the remaining values, including any unknown number, since the
// argument is a plain integer.
cairo_filter_t cairoFilter(std::int64_t interpolation) {
    switch (interpolation) {
        case NSImageInterpolationNone:
            return CAIRO_FILTER_NEAREST;
        case NSImageInterpolationLow:
            return CAIRO_FILTER_BILINEAR;
        case NSImageInterpolationHigh:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_GOOD;
    }
}

}  // namespace

void drawBitmap(NSGraphicsContext& context, const NSBitmapImageRep& bitmap, NSSize pointSize,
                NSRect destination, NSRect source, NSCompositingOperation op, double fraction,
                bool respectFlipped, std::int64_t interpolation) {
    // Written as a negated comparison so that NaN also leaves here.
    if (!(pointSize.width > 0 && pointSize.height > 0)) return;
    // The zero rectangle stands for the whole image.
    if (source == NSZeroRect) source = NSRect{{0, 0}, pointSize};
    if (!isFiniteRect(source) || !isFiniteRect(destination) ||
        !(source.size.width > 0 && source.size.height > 0)) {
        return;
    }

    // Cut the source to the image; the destination keeps the same scale and shrinks with it.
    const double x0 = std::max(source.minX(), 0.0), y0 = std::max(source.minY(), 0.0);
    const double x1 = std::min(source.maxX(), pointSize.width),
                 y1 = std::min(source.maxY(), pointSize.height);
    if (!(x1 > x0 && y1 > y0)) return;
    // Taken from the untrimmed rectangles so that trimming does not change the scale. For a 10 by
    // 10 image, source x from -10 to 10 drawn 40 wide gives kx = 2, and the visible half lands 20
    // to the right with width 20.
    const double kx = destination.size.width / source.size.width;
    const double ky = destination.size.height / source.size.height;
    const NSRect target =
        NSMakeRect(destination.minX() + (x0 - source.minX()) * kx,
                   destination.minY() + (y0 - source.minY()) * ky, (x1 - x0) * kx, (y1 - y0) * ky);

    // The source in pixels, rows counted from the top of the bitmap.
    const double px = bitmap.pixelsWide() / pointSize.width, py = bitmap.pixelsHigh() / pointSize.height;
    const double sourceX = x0 * px, sourceWidth = (x1 - x0) * px;
    // Points count up from the bottom, bitmap rows down from the top. With 100 points over 200
    // pixels, a source from y 0 to 25 starts at row (100 - 25) * 2 = 150 and covers 50 rows.
    const double sourceTop = (pointSize.height - y1) * py, sourceHeight = (y1 - y0) * py;
    const double scaleX = target.size.width / sourceWidth, scaleY = target.size.height / sourceHeight;
    // Repeated after the arithmetic, since extreme but finite input can still overflow or shrink
    // to nothing. It also rejects a destination of negative size.
    if (!isFiniteRect(target) || !(target.size.width > 0 && target.size.height > 0) ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY) || !(sourceWidth > 0 && sourceHeight > 0)) {
        return;
    }

    // A negative value means the context's own setting applies.
    if (interpolation < 0) interpolation = context.imageInterpolation();

    cairo_t* cr = context.cairoContext();
    cairo_save(cr);
    // The clip is set in the context's units, before the transform changes them. Without it the
    // padded pattern would paint far beyond the target.
    cairo_rectangle(cr, target.minX(), target.minY(), target.size.width, target.size.height);
    cairo_clip(cr);
    // Pixel rows run downwards, as a flipped context does, so the top row goes at minY. Otherwise
    // it goes at maxY and the y axis is reversed, putting row r at maxY - r * scaleY.
    if (context.isFlipped() && respectFlipped) {
        cairo_translate(cr, target.minX(), target.minY());
        cairo_scale(cr, scaleX, scaleY);
    } else {
        cairo_translate(cr, target.minX(), target.maxY());
        cairo_scale(cr, scaleX, -scaleY);
    }
    // The negative offset moves the first wanted pixel to the origin just set. This call installs
    // a new pattern, so extend mode and filter have to be set after it.
    cairo_set_source_surface(cr, bitmap.cairoSurface(), -sourceX, -sourceTop);
    // Repeats the border pixels when the filter samples outside the bitmap, so the image's edges
    // do not fade into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), cairoFilter(interpolation));
    cairo_set_operator(cr, cairoOperator(op));
    // NaN is replaced first because clamp would pass it through; it then draws with zero alpha.
    const double alpha = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (alpha >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    // Undoes the clip, transform, source and operator together, leaving the caller's state as it
    // was.
    cairo_restore(cr);
}

}  // namespace appkit
