/*
 * A view that renders its composition into a bitmap from the main run loop and shows the latest
 * finished bitmap when asked to draw. Whatever alters the picture sets changed_ and asks for a
 * frame; scheduleFrame books at most one, and only while canRender holds. Changes made while the
 * view is paused, stopped or without a window stay marked and are picked up once a frame is
 * possible again. Values set by the host are kept apart from the composition's defaults and go
 * with the composition they were set for.
 */
#include "quartz/QCView.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSWindow.h"
#include "foundation/SystemLog.h"
#include "quartz/QCComposition.h"
#include "quartz/QCCompositionRenderer.h"

namespace quartz {

using foundation::NSRunLoop;
using foundation::Value;

QCView::QCView() = default;

QCView::QCView(appkit::NSRect frame) : NSView(frame) {}

// The scheduled callback holds only a weak reference, so it would do nothing for a dead view;
// cancelling also takes it off the loop.
QCView::~QCView() {
    cancelFrame();
}

// On failure the composition shown before, its values and its path all stay as they are.
bool QCView::loadCompositionFromFile(const std::string& path) {
    std::string error;
    auto composition = QCComposition::compositionWithFile(path, error);
    if (!composition) {
        foundation::NSLog("QCView: cannot load the composition \"%@\": %@", {path, error});
        return false;
    }
    // Done before the composition is shared as const below, because it writes into the layers.
    composition->loadPlaceholders(std::filesystem::path(path).parent_path().string());
    composition_ = std::make_shared<const QCComposition>(std::move(*composition));
    loadedPath_ = path;
    values_.clear();
    compositionChanged();
    autostartIfReady();
    return true;
}

// Leaves rendering_ as it is: if rendering was on, a composition loaded later renders without
// another call to play().
void QCView::unloadComposition() {
    cancelFrame();
    composition_.reset();
    loadedPath_.reset();
    values_.clear();
    changed_ = false;
    dropFrame();
}

void QCView::play() {
    if (!rendering_) {
        startRendering();
    } else if (paused_) {
        resumeRendering();
    }
}

// Returns true without effect when rendering is already on, even if paused; play() is what also
// resumes.
bool QCView::startRendering() {
    if (!composition_) return false;
    if (rendering_) return true;
    rendering_ = true;
    paused_ = false;
    compositionChanged();
    return true;
}

// The last frame stays on show. changed_ is kept, so resumeRendering books a frame only if
// something changed in the meantime or was still waiting.
void QCView::pauseRendering() {
    if (!rendering_) return;
    paused_ = true;
    cancelFrame();
}

void QCView::resumeRendering() {
    if (!paused_) return;
    paused_ = false;
    scheduleFrame();
}

void QCView::stopRendering() {
    rendering_ = false;
    paused_ = false;
    cancelFrame();
    dropFrame();
}

void QCView::setMaxRenderingFrameRate(double fps) {
    // Zero stands for no limit, and negative, infinite or NaN rates become zero. A frame already
    // booked keeps its delay.
    maxFrameRate_ = std::isfinite(fps) && fps > 0 ? fps : 0;
}

void QCView::setAutostartsRendering(bool flag) {
    autostarts_ = flag;
    autostartIfReady();
}

std::vector<std::string> QCView::inputKeys() const {
    std::vector<std::string> keys;
    if (!composition_) return keys;
    keys.reserve(composition_->inputs().size());
    for (const auto& input : composition_->inputs()) keys.push_back(input.key);
    return keys;
}

// Stores a value for a published input, with nil meaning a return to the default. Returns false
// only when no such input exists; setting an equal value returns true but causes no new frame.
bool QCView::setValue(const Value& value, const std::string& key) {
    const QCInput* input = composition_ ? composition_->input(key) : nullptr;
    if (!input) return false;
    // Compared in place: a feed's JSON text is a megabyte, and most values set are what the input holds.
    auto it = values_.find(key);
    const Value& before = it == values_.end() ? input->defaultValue : it->second;
    const Value& after = value.isNil() ? input->defaultValue : value;
    // Must be worked out before the map is touched: `before` may refer to the very entry that is
    // erased or overwritten below.
    const bool changed = after != before;
    if (value.isNil()) {
        values_.erase(key);
    } else if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(key, value);
    }
    if (changed) compositionChanged();
    return true;
}

Value QCView::valueForInputKey(const std::string& key) const {
    const QCInput* input = composition_ ? composition_->input(key) : nullptr;
    if (!input) return {};
    auto it = values_.find(key);
    return it == values_.end() ? input->defaultValue : it->second;
}

void QCView::setFrame(appkit::NSRect frame) {
    // Taken before the base class stores the new frame. A mere move needs no rendering, as the
    // bitmap depends only on the size.
    const bool resized = !(frame.size == this->frame().size);
    NSView::setFrame(frame);
    if (resized && composition_) compositionChanged();
}

void QCView::drawRect(appkit::NSRect, appkit::NSGraphicsContext&) {
    if (!frameImage_) return;
    frameImage_->drawInRect(bounds(), appkit::NSZeroRect, appkit::NSCompositingOperationSourceOver, 1.0,
                            false, {});
}

void QCView::viewDidMoveToWindow() {
    if (!window()) {
        // changed_ is not cleared, so a frame given up here is booked again when the view returns
        // to a window.
        cancelFrame();
        return;
    }
    autostartIfReady();
    scheduleFrame();
}

std::string QCView::description() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "<QCView: %p>", static_cast<const void*>(this));
    return buffer + (loadedPath_ ? " " + *loadedPath_ : std::string());
}

bool QCView::canRender() const {
    const appkit::NSRect b = bounds();
    return composition_ && rendering_ && !paused_ && window() && b.size.width >= 1 && b.size.height >= 1;
}

void QCView::compositionChanged() {
    changed_ = true;
    scheduleFrame();
}

// Called after each event that can complete the conditions (a load, the flag, a window), so they
// may come about in any order.
void QCView::autostartIfReady() {
    if (autostarts_ && composition_ && window() && !rendering_) startRendering();
}

void QCView::scheduleFrame() {
    // While a frame is pending further changes just wait for it, so ten values set in a row cost
    // one rendering.
    if (!changed_ || pendingFrame_ || !canRender()) return;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    double delay = 0;
    // The wait runs to the earliest time the rate allows: with the last frame at 10.0 s and a rate
    // of 20, the next is due at 10.05, so at 10.02 the delay is 0.03. The first frame has none.
    if (lastFrameTime_ && maxFrameRate_ > 0) delay = *lastFrameTime_ + 1.0 / maxFrameRate_ - loop.now();
    std::weak_ptr<foundation::NSObject> weak = weak_from_this();
    pendingFrame_ = loop.schedule(
        delay,
        [weak] {
            auto self = std::static_pointer_cast<QCView>(weak.lock());
            if (!self) return;
            // Cleared before rendering, so a change during the frame can book the next one.
            self->pendingFrame_ = 0;
            // Asked again because the view may have shrunk below one point since the frame was
            // booked.
            if (self->changed_ && self->canRender()) self->renderFrame();
        },
        this);
}

void QCView::cancelFrame() {
    if (!pendingFrame_) return;
    NSRunLoop::mainRunLoop().cancel(pendingFrame_);
    pendingFrame_ = 0;
}

void QCView::renderFrame() {
    const appkit::NSRect b = bounds();
    // Rounded up so the bitmap covers a fractional size: 100.5 points take 101 pixels, and setSize
    // below gives the image its 100.5 points back.
    const double width = std::ceil(b.size.width), height = std::ceil(b.size.height);
    // Cleared before the size check, so a refused size is logged once and not tried again until
    // something changes.
    changed_ = false;
    lastFrameTime_ = NSRunLoop::mainRunLoop().now();
    // The cap keeps the conversion to an integer in range for huge bounds.
    if (!appkit::NSBitmapImageRep::isAcceptableSize(static_cast<std::int64_t>(std::min(width, 1e9)),
                                                    static_cast<std::int64_t>(std::min(height, 1e9)))) {
        foundation::NSLog("QCView: cannot render a frame of %@ x %@",
                          {Value(width).description(), Value(height).description()});
        return;
    }
    // A new bitmap each frame: a frame handed out earlier stays as it was.
    auto bitmap =
        appkit::NSBitmapImageRep::imageRepWithPixelsWide(static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) return;
    cairo_t* cr = cairo_create(bitmap->cairoSurface());
    // This copy keeps the composition alive for the whole render, even if composition_ is replaced
    // meanwhile.
    auto composition = composition_;
    QCCompositionRenderer::render(
        *composition, [this](const std::string& key) { return valueForInputKey(key); }, cr,
        static_cast<int>(width), static_cast<int>(height));
    cairo_destroy(cr);
    // Completes pending drawing before the pixels are used as an image.
    cairo_surface_flush(bitmap->cairoSurface());
    frameImage_ = appkit::NSImage::initWithBitmapImageRep(bitmap);
    frameImage_->setSize(b.size);
    ++renderedFrameCount_;
    setNeedsDisplay(true);
}

void QCView::dropFrame() {
    if (!frameImage_) return;
    frameImage_.reset();
    setNeedsDisplay(true);
}

void QCView::forwardEvent(const appkit::NSEvent& event) {
    // An event whose type is in the mask is counted and goes no further.
    if (eventForwardingMask_ & appkit::NSEventMaskFromType(event.type())) {
        ++forwardedEventCount_;
        return;
    }
    // What the composition does not take goes on up the responder chain.
    if (auto next = superview()) next->dispatchEvent(event);
}

}  // namespace quartz
