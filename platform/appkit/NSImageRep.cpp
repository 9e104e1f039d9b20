/*
 * Draws a representation through the bitmap it gives, into the current graphics context.
 */
#include "appkit/NSImageRep.h"

#include "appkit/ImageDrawing.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSGraphicsContext.h"

namespace appkit {

bool NSImageRep::drawInRect(NSRect rect) const {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    // Asked for only when there is a context, since it may have to be rendered.
    auto bitmap = context ? bitmapImageRep() : nullptr;
    if (!bitmap) return false;
    drawBitmap(*context, *bitmap, size(), rect, NSZeroRect, NSCompositingOperationSourceOver, 1.0, false, -1);
    return true;
}

}  // namespace appkit
