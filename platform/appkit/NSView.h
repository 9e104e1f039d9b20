#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSAppearance;
class NSWindow;
class NSGraphicsContext;
class NSEvent;

// A rectangle of a window's content: a frame in its superview's coordinates (origin bottom left),
// subviews drawn after it, back to front. Superview and window are weak back-references; views must
// be owned by a shared_ptr to take part in a hierarchy.
class NSView : public foundation::NSObject {
public:
    NSView();
    explicit NSView(NSRect frame);
    ~NSView() override;

    NSRect frame() const { return frame_; }
    virtual void setFrame(NSRect frame);
    NSRect bounds() const { return NSRect{{0, 0}, frame_.size}; }

    // The user-interface identifier (empty: none) and the tool tip (empty: none).
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }

    // Moves the view from any previous superview; it joins this view's window. A view cannot be
    // added to itself or to one of its own subviews.
    void addSubview(const std::shared_ptr<NSView>& view);
    void removeFromSuperview();
    std::shared_ptr<NSView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    bool isDescendantOf(const NSView& view) const;

    std::shared_ptr<NSWindow> window() const { return window_.lock(); }

    // The view's own appearance (nullptr: its superview's); the effective one is the first set on the
    // way up, else the system's.
    std::shared_ptr<NSAppearance> appearance() const { return appearance_; }
    void setAppearance(std::shared_ptr<NSAppearance> appearance) { appearance_ = std::move(appearance); }
    std::shared_ptr<NSAppearance> effectiveAppearance() const;

    // A PDF document of one page of the rectangle's size showing what the view and its subviews draw
    // there, as vectors; empty when Cairo cannot make one.
    std::vector<std::uint8_t> dataWithPDFInsideRect(NSRect rect);
    // Draws the view's rectangle (in its bounds) and its subviews into the context, whose origin
    // becomes the rectangle's corner.
    void displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext& context);

    // Marks the view for redrawing at the window's next display.
    void setNeedsDisplay(bool flag);
    bool needsDisplay() const { return needsDisplay_; }
    void setWantsLayer(bool flag) { wantsLayer_ = flag; }
    bool wantsLayer() const { return wantsLayer_; }

    // Draws the view's content into `context`, whose user space is the view's bounds.
    virtual void drawRect(NSRect dirtyRect, NSGraphicsContext& context);
    // Called after window() changed.
    virtual void viewDidMoveToWindow();

    // The deepest view of this tree under the point (in this view's superview's coordinates), or
    // nullptr when the point is outside this view.
    std::shared_ptr<NSView> hitTest(NSPoint point);
    // Whether the window may give this view its key events.
    virtual bool acceptsFirstResponder() const { return false; }

    // Responder methods: by default a view hands the event on to its superview, as the responder chain
    // does; an event that nothing takes ends at the content view.
    virtual void mouseDown(const NSEvent& event);
    virtual void mouseUp(const NSEvent& event);
    virtual void rightMouseDown(const NSEvent& event);
    virtual void rightMouseUp(const NSEvent& event);
    virtual void otherMouseDown(const NSEvent& event);
    virtual void otherMouseUp(const NSEvent& event);
    virtual void mouseMoved(const NSEvent& event);
    virtual void mouseDragged(const NSEvent& event);
    virtual void rightMouseDragged(const NSEvent& event);
    virtual void otherMouseDragged(const NSEvent& event);
    virtual void scrollWheel(const NSEvent& event);
    virtual void keyDown(const NSEvent& event);
    virtual void keyUp(const NSEvent& event);
    // Calls the responder method for the event's type.
    void dispatchEvent(const NSEvent& event);

    std::string description() const override;

private:
    friend class NSWindow;
    void setWindow(const std::shared_ptr<NSWindow>& window);
    void setSuperview(const std::shared_ptr<NSView>& superview);
    void displayTree(NSGraphicsContext& context);

    NSRect frame_;
    std::string identifier_;
    std::string toolTip_;
    std::weak_ptr<NSView> superview_;
    std::weak_ptr<NSWindow> window_;
    std::vector<std::shared_ptr<NSView>> subviews_;
    std::shared_ptr<NSAppearance> appearance_;
    bool needsDisplay_ = false;
    bool wantsLayer_ = false;
};

}  // namespace appkit
