#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Value.h"

namespace appkit {

class NSEvent;
class NSImage;
class NSScreen;
class NSView;

class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual void windowWillClose(const foundation::Value& notification) { (void)notification; }
};

using NSWindowStyleMask = unsigned long;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1 << 0;

// A window, borderless unless given a title bar: its content view fills the rest. Its backing store is an
// RGBA surface of the content size into which display() draws the view hierarchy; a visible window displays
// by itself on the run loop's next turn after a view asked to be redrawn, as the platform's display cycle
// does.
class NSWindow : public foundation::NSObject {
public:
    explicit NSWindow(NSRect contentRect, std::shared_ptr<NSScreen> screen = nullptr);
    ~NSWindow() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    NSRect frame() const { return frame_; }
    void setFrame(NSRect frame, bool display);

    // The content view; a plain view until one is set.
    std::shared_ptr<NSView> contentView() const;
    void setContentView(std::shared_ptr<NSView> view);

    // With NSWindowStyleMaskTitled the top kTitleBarHeight points of the frame are the title bar.
    static constexpr CGFloat kTitleBarHeight = 28;
    NSWindowStyleMask styleMask() const { return styleMask_; }
    void setStyleMask(NSWindowStyleMask mask);
    NSRect contentRectForFrameRect(NSRect frame) const;
    NSRect frameRectForContentRect(NSRect content) const;

    // The window's number: positive, unique in the process for the window's life.
    long windowNumber() const { return windowNumber_; }
    // The number of the frontmost visible window whose frame holds the point (global coordinates),
    // searching behind the window numbered `belowWindowNumber` (0: from the front); 0 when none.
    static long windowNumberAtPoint(NSPoint point, long belowWindowNumber);

    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    std::shared_ptr<NSScreen> screen() const { return screen_; }

    // Held weakly, as the platform does.
    std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::shared_ptr<NSWindowDelegate> delegate) { delegate_ = delegate; }

    // Tells the delegate windowWillClose, then closes: the window is no longer visible.
    void close();
    bool isVisible() const { return visible_; }
    void orderFront();

    // Draws every view's drawRect, back to front, into the backing store and keeps the result.
    void display();
    // Something asked to be redrawn since the last display().
    bool isFrameDirty() const { return dirty_; }
    // The last displayed frame (nullptr before the first display()).
    std::shared_ptr<NSImage> snapshot() const { return snapshot_; }
    std::uint64_t displayCount() const { return displayCount_; }
    // Called after every display(): the host puts the new frame on a real screen.
    void setDisplayObserver(std::function<void()> observer) { displayObserver_ = std::move(observer); }

    // Input: a mouse event goes to the view under it, a key event to the first responder.
    void sendEvent(const NSEvent& event);
    // The view that gets key events: the one made first responder, else the first view of the
    // hierarchy (depth first) that accepts it, else the content view.
    std::shared_ptr<NSView> firstResponder() const;
    bool makeFirstResponder(const std::shared_ptr<NSView>& view);
    // The view made first responder when the window is first shown.
    std::shared_ptr<NSView> initialFirstResponder() const { return initialFirstResponder_.lock(); }
    void setInitialFirstResponder(const std::shared_ptr<NSView>& view) { initialFirstResponder_ = view; }
    // The Tab order: the views that accept first responder, top to bottom, then left to right. Until
    // it is recalculated the order is the hierarchy's.
    void recalculateKeyViewLoop();
    void selectNextKeyView();
    void selectPreviousKeyView();

    std::string description() const override;

private:
    friend class NSView;
    void viewNeedsDisplay();
    void scheduleDisplay();
    void sizeContentView();
    std::shared_ptr<NSWindow> self() const;

    std::string title_;
    NSRect frame_;
    std::shared_ptr<NSScreen> screen_;
    mutable std::shared_ptr<NSView> contentView_;
    std::weak_ptr<NSWindowDelegate> delegate_;
    double alpha_ = 1.0;
    bool visible_ = false;
    bool dirty_ = true;
    foundation::NSRunLoop::Token pendingDisplay_ = 0;
    std::shared_ptr<NSImage> snapshot_;
    std::uint64_t displayCount_ = 0;
    std::function<void()> displayObserver_;
    std::weak_ptr<NSView> firstResponder_;
    std::weak_ptr<NSView> initialFirstResponder_;
    std::vector<std::weak_ptr<NSView>> keyViewLoop_;
    bool keyViewLoopCalculated_ = false;
    NSWindowStyleMask styleMask_ = NSWindowStyleMaskBorderless;
    long windowNumber_;
    void selectKeyView(int step);
};

}  // namespace appkit
