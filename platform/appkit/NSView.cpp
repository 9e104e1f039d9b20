/*
 * Keeps the tree of views and sends drawing, hit tests and events through it. A parent owns its
 * subviews, while superview and window are weak links that addSubview and removeFromSuperview keep
 * in step with the list. Drawing runs from parent to children in list order, and hit testing goes
 * through the same list backwards, so the view drawn on top is found first. An unhandled event
 * climbs from the view that got it to its superviews. Redraw marks go to the window, which decides
 * when to draw.
 */
#include "appkit/NSView.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "appkit/NSAppearance.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSWindow.h"

namespace appkit {

NSView::NSView() = default;

NSView::NSView(NSRect frame) : frame_(frame) {}

NSView::~NSView() {
    for (auto& subview : subviews_) {
        subview->superview_.reset();
    }
}

// An equal frame returns early and causes no redraw.
void NSView::setFrame(NSRect frame) {
    if (frame == frame_) return;
    frame_ = frame;
    setNeedsDisplay(true);
}

// A view counts as its own descendant; addSubview relies on this to refuse adding a view to itself
// as well as to a view below it.
bool NSView::isDescendantOf(const NSView& view) const {
    for (const NSView* v = this; v;) {
        if (v == &view) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

// Does nothing for a null view, for a cycle, or when this view is not owned by a shared_ptr, since
// the child could then hold no weak link to it.
void NSView::addSubview(const std::shared_ptr<NSView>& view) {
    auto self = std::static_pointer_cast<NSView>(weak_from_this().lock());
    if (!view || !self || isDescendantOf(*view)) return;
    // Keep the view alive while it leaves its old place.
    std::shared_ptr<NSView> moving = view;
    // Adding a view again to the same parent moves it to the end of the list, in front of its
    // siblings. The window link is cleared here and set again below, so viewDidMoveToWindow runs
    // for both changes.
    moving->removeFromSuperview();
    subviews_.push_back(moving);
    moving->setSuperview(self);
    moving->setWindow(window());
    setNeedsDisplay(true);
}

void NSView::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    // This strong reference keeps the view alive after the erase below, which may drop the last
    // other owner.
    auto self = std::static_pointer_cast<NSView>(weak_from_this().lock());
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    superview_.reset();
    parent->setNeedsDisplay(true);
    setWindow(nullptr);
}

void NSView::setSuperview(const std::shared_ptr<NSView>& superview) {
    superview_ = superview;
}

// Subviews are updated first, so viewDidMoveToWindow runs from the leaves up and finds the whole
// subtree already in the new window. The loop walks a copy because such a hook may change
// subviews_.
void NSView::setWindow(const std::shared_ptr<NSWindow>& window) {
    auto previous = window_.lock();
    window_ = window;
    for (auto& subview : std::vector<std::shared_ptr<NSView>>(subviews_)) subview->setWindow(window);
    if (previous != window) {
        // A mark set while the view had no window reached nobody, so it is passed on now.
        if (window && needsDisplay_) window->viewNeedsDisplay();
        viewDidMoveToWindow();
    }
}

void NSView::setNeedsDisplay(bool flag) {
    needsDisplay_ = flag;
    if (!flag) return;
    if (auto w = window()) w->viewNeedsDisplay();
}

void NSView::drawRect(NSRect, NSGraphicsContext&) {}

void NSView::viewDidMoveToWindow() {}

// Looked up afresh on each call, so a change on an ancestor or a move to another parent shows at
// once.
std::shared_ptr<NSAppearance> NSView::effectiveAppearance() const {
    for (const NSView* v = this; v;) {
        if (v->appearance_) return v->appearance_;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return NSAppearance::systemAppearance();
}

std::vector<std::uint8_t> NSView::dataWithPDFInsideRect(NSRect rect) {
    std::vector<std::uint8_t> data;
    // Written as a negated test so that NaN sizes are refused along with zero and negative ones.
    if (!(rect.size.width > 0 && rect.size.height > 0)) return data;
    auto append = [](void* closure, const unsigned char* bytes, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), bytes, bytes + length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append, &data, rect.size.width, rect.size.height);
    cairo_t* cr = cairo_create(surface);
    // Points with the origin at the bottom left, the rectangle's corner at the page's.
    cairo_translate(cr, 0, rect.size.height);
    // Cairo's y axis runs down from the top. With the translation above, y becomes height - y: on
    // a page 200 high, y = 0 lands at 200, the bottom edge.
    cairo_scale(cr, 1, -1);
    {
        NSGraphicsContext context(cr, rect.size, false);
        displayRectIgnoringOpacity(rect, context);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the document through append, so it must come before the status
    // check and while data still exists. Cairo reports failures through the surface's status,
    // which is why the earlier calls are not checked one by one.
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (failed) data.clear();
    return data;
}

void NSView::displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext& context) {
    cairo_t* cr = context.cairoContext();
    cairo_save(cr);
    // Shifts the rectangle's corner to the origin: for a rectangle at (10, 20), the view's point
    // (10, 20) is drawn at (0, 0).
    cairo_translate(cr, -rect.origin.x, -rect.origin.y);
    const bool dirty = needsDisplay_;
    displayTree(context);
    needsDisplay_ = dirty;  // a picture of the view is no display of its window
    cairo_restore(cr);
}

// Expects the context's origin at this view's bottom left corner; the caller has already applied
// the frame's offset. An empty frame skips the subviews too.
void NSView::displayTree(NSGraphicsContext& context) {
    cairo_t* cr = context.cairoContext();
    // Cleared before drawing, so a view that marks itself again inside drawRect stays marked.
    needsDisplay_ = false;
    if (!(frame_.size.width > 0 && frame_.size.height > 0)) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, frame_.size.width, frame_.size.height);
    // Clips nest, so a subview is cut off at the edges of each ancestor drawn around it. The
    // matching restore at the end lifts this clip for the siblings.
    cairo_clip(cr);
    {
        // The block ends the current-context scope before the subviews are drawn, as each of them
        // sets up its own. The view is asked for its whole bounds, not just a changed part.
        NSGraphicsContext viewContext(cr, frame_.size, false);
        NSGraphicsContext::CurrentScope current(&viewContext);
        drawRect(bounds(), viewContext);
    }
    for (auto& subview : std::vector<std::shared_ptr<NSView>>(subviews_)) {
        cairo_save(cr);
        cairo_translate(cr, subview->frame_.origin.x, subview->frame_.origin.y);
        subview->displayTree(context);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

std::string NSView::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<NSView: " + std::string(address) + "> frame " + NSStringFromRect(frame_);
}

// The low edges belong to the view and the high ones do not: with x = 10 and width 20, 10 hits and
// 30 misses, so views side by side never both claim a point. A point outside the frame is not
// tried on the subviews.
std::shared_ptr<NSView> NSView::hitTest(NSPoint point) {
    if (point.x < frame_.minX() || point.y < frame_.minY() || point.x >= frame_.maxX() ||
        point.y >= frame_.maxY()) {
        return nullptr;
    }
    const NSPoint local{point.x - frame_.origin.x, point.y - frame_.origin.y};
    // Front to back: the last subview is drawn last, so it is on top.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return std::static_pointer_cast<NSView>(shared_from_this());
}

// This and the handlers below pass the event one step up. A subclass that consumes an event
// overrides the handler without calling the base; at a view with no superview the event is
// dropped.
void NSView::mouseDown(const NSEvent& event) {
    if (auto next = superview()) next->mouseDown(event);
}
void NSView::mouseUp(const NSEvent& event) {
    if (auto next = superview()) next->mouseUp(event);
}
void NSView::rightMouseDown(const NSEvent& event) {
    if (auto next = superview()) next->rightMouseDown(event);
}
void NSView::rightMouseUp(const NSEvent& event) {
    if (auto next = superview()) next->rightMouseUp(event);
}
void NSView::otherMouseDown(const NSEvent& event) {
    if (auto next = superview()) next->otherMouseDown(event);
}
void NSView::otherMouseUp(const NSEvent& event) {
    if (auto next = superview()) next->otherMouseUp(event);
}
void NSView::mouseMoved(const NSEvent& event) {
    if (auto next = superview()) next->mouseMoved(event);
}
void NSView::mouseDragged(const NSEvent& event) {
    if (auto next = superview()) next->mouseDragged(event);
}
void NSView::rightMouseDragged(const NSEvent& event) {
    if (auto next = superview()) next->rightMouseDragged(event);
}
void NSView::otherMouseDragged(const NSEvent& event) {
    if (auto next = superview()) next->otherMouseDragged(event);
}
void NSView::scrollWheel(const NSEvent& event) {
    if (auto next = superview()) next->scrollWheel(event);
}
void NSView::keyDown(const NSEvent& event) {
    if (auto next = superview()) next->keyDown(event);
}
void NSView::keyUp(const NSEvent& event) {
    if (auto next = superview()) next->keyUp(event);
}

void NSView::dispatchEvent(const NSEvent& event) {
    switch (event.type()) {
        case NSEventType::LeftMouseDown:
            return mouseDown(event);
        case NSEventType::LeftMouseUp:
            return mouseUp(event);
        case NSEventType::RightMouseDown:
            return rightMouseDown(event);
        case NSEventType::RightMouseUp:
            return rightMouseUp(event);
        case NSEventType::OtherMouseDown:
            return otherMouseDown(event);
        case NSEventType::OtherMouseUp:
            return otherMouseUp(event);
        case NSEventType::MouseMoved:
            return mouseMoved(event);
        case NSEventType::LeftMouseDragged:
            return mouseDragged(event);
        case NSEventType::RightMouseDragged:
            return rightMouseDragged(event);
        case NSEventType::OtherMouseDragged:
            return otherMouseDragged(event);
        case NSEventType::ScrollWheel:
            return scrollWheel(event);
        case NSEventType::KeyDown:
            return keyDown(event);
        case NSEventType::KeyUp:
            return keyUp(event);
    }
}

}  // namespace appkit
