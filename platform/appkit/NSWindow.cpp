#include "appkit/NSWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSScreen.h"
#include "appkit/NSView.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

int backingExtent(CGFloat points) {
    if (!(points > 0) || !std::isfinite(points)) return 0;
    return static_cast<int>(std::min<CGFloat>(std::ceil(points), NSBitmapImageRep::kMaxSide + 1.0));
}

}  // namespace

NSWindow::NSWindow(NSRect contentRect, std::shared_ptr<NSScreen> screen)
    : frame_(contentRect), screen_(std::move(screen)) {}

NSWindow::~NSWindow() {
    if (pendingDisplay_) foundation::NSRunLoop::mainRunLoop().cancel(pendingDisplay_);
}

std::shared_ptr<NSWindow> NSWindow::self() const {
    return std::const_pointer_cast<NSWindow>(
        std::static_pointer_cast<const NSWindow>(weak_from_this().lock()));
}

std::shared_ptr<NSView> NSWindow::contentView() const {
    if (!contentView_) {
        contentView_ = std::make_shared<NSView>(NSRect{{0, 0}, frame_.size});
        contentView_->setWindow(self());
    }
    return contentView_;
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
    if (view == contentView_) return;
    if (contentView_) contentView_->setWindow(nullptr);
    contentView_ = std::move(view);
    if (!contentView_) {
        viewNeedsDisplay();
        return;
    }
    contentView_->removeFromSuperview();
    sizeContentView();
    contentView_->setWindow(self());
    viewNeedsDisplay();
}

void NSWindow::sizeContentView() {
    if (contentView_) contentView_->setFrame(NSRect{{0, 0}, frame_.size});
}

void NSWindow::setFrame(NSRect frame, bool display) {
    if (!(frame == frame_)) {
        frame_ = frame;
        sizeContentView();
        viewNeedsDisplay();
    }
    if (display) this->display();
}

void NSWindow::setAlphaValue(double alpha) {
    alpha_ = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0);
}

void NSWindow::close() {
    // The delegate may let go of the last other reference: a controller that owns its window does.
    auto keepAlive = self();
    if (auto d = delegate()) {
        d->windowWillClose(foundation::Value(
            foundation::Value::Dictionary{{"name", foundation::Value("NSWindowWillCloseNotification")},
                                          {"object", foundation::Value(self())}}));
    }
    visible_ = false;
    if (pendingDisplay_) {
        foundation::NSRunLoop::mainRunLoop().cancel(pendingDisplay_);
        pendingDisplay_ = 0;
    }
}

void NSWindow::orderFront() {
    visible_ = true;
    if (dirty_) scheduleDisplay();
}

void NSWindow::viewNeedsDisplay() {
    dirty_ = true;
    if (visible_) scheduleDisplay();
}

void NSWindow::scheduleDisplay() {
    if (pendingDisplay_) return;
    std::weak_ptr<NSWindow> weak = self();
    if (weak.expired()) return;
    pendingDisplay_ = foundation::NSRunLoop::mainRunLoop().schedule(0.0, [weak] {
        auto window = weak.lock();
        if (!window) return;
        window->pendingDisplay_ = 0;
        if (window->visible_ && window->dirty_) window->display();
    });
}

void NSWindow::display() {
    dirty_ = false;
    const int width = backingExtent(frame_.size.width), height = backingExtent(frame_.size.height);
    auto backing = NSBitmapImageRep::imageRepWithPixelsWide(width, height);
    if (!backing) {
        foundation::NSLog("NSWindow: cannot make a backing store of %@ x %@",
                          {std::to_string(width), std::to_string(height)});
        return;
    }
    cairo_t* cr = cairo_create(backing->cairoSurface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Points with the origin at the bottom left, as views draw.
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
    if (auto content = contentView()) {
        NSGraphicsContext context(cr, frame_.size, false);
        content->displayTree(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(backing->cairoSurface());
    snapshot_ = NSImage::initWithBitmapImageRep(std::move(backing));
    ++displayCount_;
    if (displayObserver_) displayObserver_();
}

namespace {

std::shared_ptr<NSView> firstAcceptingResponder(const std::shared_ptr<NSView>& view) {
    if (view->acceptsFirstResponder()) return view;
    for (const auto& child : view->subviews()) {
        if (auto found = firstAcceptingResponder(child)) return found;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<NSView> NSWindow::firstResponder() const {
    auto content = contentView();
    if (auto chosen = firstResponder_.lock(); chosen && chosen->window().get() == this) return chosen;
    auto accepting = firstAcceptingResponder(content);
    return accepting ? accepting : content;
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSView>& view) {
    if (view && (view->window().get() != this || !view->acceptsFirstResponder())) return false;
    firstResponder_ = view;
    return true;
}

void NSWindow::sendEvent(const NSEvent& event) {
    std::shared_ptr<NSView> target;
    if (event.isMouseEvent()) {
        auto content = contentView();
        // The content view's frame is in the window's content coordinates.
        target = content->hitTest(event.locationInWindow());
    } else {
        target = firstResponder();
    }
    if (target) target->dispatchEvent(event);
}

std::string NSWindow::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<NSWindow: " + std::string(address) + "> frame " + NSStringFromRect(frame_);
}

}  // namespace appkit
