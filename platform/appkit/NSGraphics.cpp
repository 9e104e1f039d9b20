/*
 * Fills a rectangle of the thread's current context with its current source, doing nothing without
 * a context or with a non-finite coordinate.
 */
#include "appkit/NSGraphics.h"

#include <cmath>

#include "appkit/ImageDrawing.h"
#include "appkit/NSGraphicsContext.h"

namespace appkit {

void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation op) {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context || !std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) ||
        !std::isfinite(rect.width()) || !std::isfinite(rect.height())) {
        return;
    }
    cairo_t* cr = context->cairoContext();
    // Save and restore bracket the clip and operator, which would otherwise affect later drawing.
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    // Unbounded operators (source-in) act only inside the rectangle.
    cairo_clip(cr);
    cairo_set_operator(cr, cairoOperator(op));
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace appkit
