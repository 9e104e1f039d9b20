/*
 * Keeps an affine matrix in m_ and applies it to points or to the current graphics context. Each
 * change goes through a cairo_matrix_t and back. Cairo puts a new step before the existing ones,
 * so the last one added acts first on a point.
 */
#include "appkit/NSAffineTransform.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "appkit/NSGraphicsContext.h"

namespace appkit {

namespace {

cairo_matrix_t toCairo(const coregraphics::CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// The order is a, b, c, d, which Cairo calls xx, yx, xy, yy; swapping the middle two would reverse
// rotations.
coregraphics::CGAffineTransform fromCairo(const cairo_matrix_t& m) {
    return coregraphics::CGAffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

}  // namespace

// After scaleBy(2), a translation by (10, 0) moves the origin to (20, 0), since the scale applies
// to it too.
void NSAffineTransform::translateXBy(CGFloat x, CGFloat y) {
    cairo_matrix_t m = toCairo(m_);
    cairo_matrix_translate(&m, x, y);
    m_ = fromCairo(m);
}

void NSAffineTransform::rotateByDegrees(CGFloat angle) {
    cairo_matrix_t m = toCairo(m_);
    cairo_matrix_rotate(&m, angle * std::numbers::pi / 180.0);
    m_ = fromCairo(m);
}

void NSAffineTransform::scaleBy(CGFloat scale) {
    scaleXBy(scale, scale);
}

void NSAffineTransform::scaleXBy(CGFloat sx, CGFloat sy) {
    cairo_matrix_t m = toCairo(m_);
    cairo_matrix_scale(&m, sx, sy);
    m_ = fromCairo(m);
}

NSPoint NSAffineTransform::transformPoint(NSPoint point) const {
    const cairo_matrix_t m = toCairo(m_);
    double x = point.x, y = point.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return NSPoint{x, y};
}

void NSAffineTransform::concat() const {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context) return;
    const cairo_matrix_t m = toCairo(m_);
    // A singular or non-finite matrix would put the context in an error state for good.
    if (!std::isfinite(m.xx) || !std::isfinite(m.yx) || !std::isfinite(m.xy) || !std::isfinite(m.yy) ||
        !std::isfinite(m.x0) || !std::isfinite(m.y0) || m.xx * m.yy - m.xy * m.yx == 0) {
        return;
    }
    // Multiplies onto the context's present matrix rather than replacing it.
    cairo_transform(context->cairoContext(), &m);
}

}  // namespace appkit
