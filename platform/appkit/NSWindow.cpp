/*
 * Gives a window its content view, on-demand drawing, input routing and Tab order, and keeps a
 * process-wide front-to-back list for finding windows by point. A redraw request sets a dirty
 * flag; when the window is visible it also queues one run-loop callback, which calls display() to
 * render the view tree into a fresh bitmap, publish it as the snapshot and notify the observer.
 * Closing or destroying the window cancels that callback and removes the list entry. The list and
 * the number counter share one mutex, while the window's own state has no lock. Scheduling and
 * list entry need the window to be owned by a shared_ptr.
 */
#include "appkit/NSWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSScreen.h"
#include "appkit/NSView.h"
#include "foundation/SystemLog.h"

namespace appkit {

namespace {

// Visible windows, front to back, for finding the window at a point.
struct WindowList {
    std::mutex mutex;
    std::vector<std::weak_ptr<NSWindow>> frontToBack;
    long lastNumber = 0;
};

WindowList& windowList() {
    // Allocated once and never deleted, so a window destroyed during static destruction can still
    // lock the mutex.
    static WindowList* list = new WindowList();
    return *list;
}

void removeFromWindowList(const NSWindow* window) {
    auto& list = windowList();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.frontToBack, [window](const std::weak_ptr<NSWindow>& w) {
        auto locked = w.lock();
        // Expired entries go as well. That covers a call from the destructor, where the window's
        // own weak pointer can no longer be locked.
        return !locked || locked.get() == window;
    });
}

long nextWindowNumber() {
    auto& list = windowList();
    std::lock_guard lock(list.mutex);
    // Incremented before use, so the first number is 1 and 0 stays free to mean "none" or "from
    // the front".
    return ++list.lastNumber;
}

// A view's frame in its window's content coordinates.
NSRect frameInWindow(const NSView& view) {
    NSRect frame = view.frame();
    // Stops before the topmost view, whose origin is not added. A view at (10, 5) in a box at (20,
    // 30) directly inside the content view gives (30, 35).
    for (auto parent = view.superview(); parent && parent->superview(); parent = parent->superview()) {
        frame.origin.x += parent->frame().origin.x;
        frame.origin.y += parent->frame().origin.y;
    }
    return frame;
}

void collectAccepting(const std::shared_ptr<NSView>& view, std::vector<std::shared_ptr<NSView>>& out) {
    if (view->acceptsFirstResponder()) out.push_back(view);
    for (const auto& child : view->subviews()) collectAccepting(child, out);
}

}  // namespace

NSWindow::NSWindow(NSRect contentRect, std::shared_ptr<NSScreen> screen)
    : frame_(contentRect), screen_(std::move(screen)), windowNumber_(nextWindowNumber()) {}

NSWindow::~NSWindow() {
    if (pendingDisplay_) foundation::NSRunLoop::mainRunLoop().cancel(pendingDisplay_);
    removeFromWindowList(this);
}

void NSWindow::setStyleMask(NSWindowStyleMask mask) {
    styleMask_ = mask;
    sizeContentView();
    viewNeedsDisplay();
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const {
    // The origin is the bottom left corner, so the title bar only takes height off the top: a
    // titled frame 300 high leaves content 272 high at the same origin.
    if (styleMask_ & NSWindowStyleMaskTitled) frame.size.height -= kTitleBarHeight;
    return frame;
}

NSRect NSWindow::frameRectForContentRect(NSRect content) const {
    if (styleMask_ & NSWindowStyleMaskTitled) content.size.height += kTitleBarHeight;
    return content;
}

long NSWindow::windowNumberAtPoint(NSPoint point, long belowWindowNumber) {
    // Strong references are collected under the lock and released after it. Dropping the last one
    // runs the window's destructor, which takes the same non-recursive mutex.
    std::vector<std::shared_ptr<NSWindow>> windows;
    {
        auto& list = windowList();
        std::lock_guard lock(list.mutex);
        for (const auto& w : list.frontToBack) {
            if (auto locked = w.lock()) windows.push_back(locked);
        }
    }
    bool searching = belowWindowNumber == 0;
    for (const auto& window : windows) {
        // Skips windows up to and including the given one. If that number is not in the list, the
        // search never starts and the result is 0.
        if (!searching) {
            searching = window->windowNumber() == belowWindowNumber;
            continue;
        }
        const NSRect f = window->frame();
        if (window->isVisible() && point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() &&
            point.y < f.maxY())
            return window->windowNumber();
    }
    return 0;
}

// Null when no shared_ptr owns the window, which includes the time its constructor or destructor
// runs.
std::shared_ptr<NSWindow> NSWindow::self() const {
    return std::const_pointer_cast<NSWindow>(
        std::static_pointer_cast<const NSWindow>(weak_from_this().lock()));
}

std::shared_ptr<NSView> NSWindow::contentView() const {
    // Made on first use rather than in the constructor, where self() is still null and the view
    // could not be given its window.
    if (!contentView_) {
        contentView_ = std::make_shared<NSView>(NSRect{{0, 0}, contentRectForFrameRect(frame_).size});
        contentView_->setWindow(self());
    }
    return contentView_;
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
    if (view == contentView_) return;
    if (contentView_) contentView_->setWindow(nullptr);
    contentView_ = std::move(view);
    // With no view set, the next contentView() call makes a plain one.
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
    if (contentView_) contentView_->setFrame(NSRect{{0, 0}, contentRectForFrameRect(frame_).size});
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
    // NaN is replaced first because clamp would pass it through; it becomes 1, while 1.5 becomes 1
    // and -0.2 becomes 0.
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
    removeFromWindowList(this);
    if (pendingDisplay_) {
        foundation::NSRunLoop::mainRunLoop().cancel(pendingDisplay_);
        // Zero means nothing is queued; a stale token would make scheduleDisplay() return early
        // after the window is shown again.
        pendingDisplay_ = 0;
    }
}

void NSWindow::orderFront() {
    if (auto me = self()) {
        // Removing first keeps one entry per window. It takes the mutex itself, so it must finish
        // before the lock below.
        removeFromWindowList(this);
        auto& list = windowList();
        std::lock_guard lock(list.mutex);
        list.frontToBack.insert(list.frontToBack.begin(), me);
    }
    if (!visible_) {
        if (auto initial = initialFirstResponder()) makeFirstResponder(initial);
    }
    visible_ = true;
    if (dirty_) scheduleDisplay();
}

void NSWindow::viewNeedsDisplay() {
    dirty_ = true;
    if (visible_) scheduleDisplay();
}

void NSWindow::scheduleDisplay() {
    // Several requests before the callback runs share one display.
    if (pendingDisplay_) return;
    std::weak_ptr<NSWindow> weak = self();
    if (weak.expired()) return;
    // The display cycle also runs in modal runs, so an alert's window is drawn.
    pendingDisplay_ = foundation::NSRunLoop::mainRunLoop().scheduleInCommonModes(0.0, [weak] {
        auto window = weak.lock();
        if (!window) return;
        // Cleared before drawing, so a view that asks for a redraw while being drawn can queue
        // another display.
        window->pendingDisplay_ = 0;
        if (window->visible_ && window->dirty_) window->display();
    });
}

void NSWindow::display() {
    // Cleared before the views draw, so requests made during drawing survive for the next display.
    dirty_ = false;
    const int width = NSBitmapImageRep::pixelExtent(frame_.size.width),
              height = NSBitmapImageRep::pixelExtent(frame_.size.height);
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
        // The inner scope ends the context before cr is destroyed.
        NSGraphicsContext context(cr, frame_.size, false);
        content->displayTree(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(backing->cairoSurface());
    snapshot_ = NSImage::initWithBitmapImageRep(std::move(backing));
    ++displayCount_;
    // Runs last, so the observer sees the new snapshot and count.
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
    // A chosen view that was destroyed or moved to another window no longer counts.
    if (auto chosen = firstResponder_.lock(); chosen && chosen->window().get() == this) return chosen;
    auto accepting = firstAcceptingResponder(content);
    return accepting ? accepting : content;
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSView>& view) {
    if (view && (view->window().get() != this || !view->acceptsFirstResponder())) return false;
    // Null clears the choice, and firstResponder() falls back to its search.
    firstResponder_ = view;
    return true;
}

void NSWindow::recalculateKeyViewLoop() {
    std::vector<std::shared_ptr<NSView>> views;
    collectAccepting(contentView(), views);
    // Stable, so views with equal top and left edges keep their hierarchy order.
    std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) {
        const NSRect fa = frameInWindow(*a), fb = frameInWindow(*b);
        if (fa.maxY() != fb.maxY()) return fa.maxY() > fb.maxY();  // origin bottom left: higher first
        return fa.minX() < fb.minX();
    });
    keyViewLoop_.assign(views.begin(), views.end());
    keyViewLoopCalculated_ = true;
}

void NSWindow::selectNextKeyView() {
    selectKeyView(1);
}

void NSWindow::selectPreviousKeyView() {
    selectKeyView(-1);
}

void NSWindow::selectKeyView(int step) {
    std::vector<std::shared_ptr<NSView>> loop;
    if (keyViewLoopCalculated_) {
        for (const auto& w : keyViewLoop_) {
            auto v = w.lock();
            if (v && v->window().get() == this && v->acceptsFirstResponder()) loop.push_back(v);
        }
    } else {
        collectAccepting(contentView(), loop);
    }
    if (loop.empty()) return;
    auto current = std::find(loop.begin(), loop.end(), firstResponder());
    const long n = static_cast<long>(loop.size());
    // Adding n keeps the remainder from going negative: with three views, stepping back from index
    // 0 gives (0 - 1 + 3) % 3 = 2. When the current responder is not in the loop, going forward
    // starts at the first view and going back at the last.
    long index = current == loop.end() ? (step > 0 ? 0 : n - 1) : ((current - loop.begin()) + step + n) % n;
    makeFirstResponder(loop[static_cast<std::size_t>(index)]);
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
