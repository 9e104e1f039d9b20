/*
 * Wraps a counted Cairo context and tracks, per thread, which wrapper drawing goes to; the current
 * pointer is not owning.
 */
#include "appkit/NSGraphicsContext.h"

#include <cairo.h>

namespace appkit {

namespace {
thread_local NSGraphicsContext* current = nullptr;
}

NSGraphicsContext::NSGraphicsContext(_cairo* cairoContext, NSSize size, bool flipped)
    : cairo_(cairo_reference(cairoContext)), size_(size), flipped_(flipped) {}

NSGraphicsContext::~NSGraphicsContext() {
    // Without this the thread would keep a dangling current context; only the destroying thread's
    // pointer is cleared.
    if (current == this) current = nullptr;
    cairo_destroy(cairo_);
}

void NSGraphicsContext::saveGraphicsState() {
    cairo_save(cairo_);
}

void NSGraphicsContext::restoreGraphicsState() {
    cairo_restore(cairo_);
}

NSGraphicsContext* NSGraphicsContext::currentContext() {
    return current;
}

void NSGraphicsContext::setCurrentContext(NSGraphicsContext* context) {
    current = context;
}

}  // namespace appkit
