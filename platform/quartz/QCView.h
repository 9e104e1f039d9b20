#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/NSView.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Value.h"

namespace appkit {
class NSImage;
}

namespace quartz {

class QCComposition;

// Plays a composition file (our property-list format, see QCComposition): lists and holds its
// published inputs and renders its layers with Cairo. A frame is rendered only while the view
// renders, is not paused, is in a window and something changed (an input value, the size, a load),
// and at most maxRenderingFrameRate times a second, timed on the main run loop; an unchanged
// composition costs nothing.
class QCView : public appkit::NSView {
public:
    QCView();
    explicit QCView(appkit::NSRect frame);
    ~QCView() override;

    // False, with a logged reason, for anything that is not a composition file; the view then keeps
    // what it had.
    bool loadCompositionFromFile(const std::string& path);
    void unloadComposition();
    bool isLoaded() const { return composition_ != nullptr; }
    std::optional<std::string> loadedPath() const { return loadedPath_; }

    void play();
    // False when no composition is loaded.
    bool startRendering();
    void pauseRendering();
    void resumeRendering();
    void stopRendering();
    bool isRendering() const { return rendering_; }
    bool isPausedRendering() const { return paused_; }

    // 0 or less: no limit.
    void setMaxRenderingFrameRate(double fps);
    double maxRenderingFrameRate() const { return maxFrameRate_; }
    // On: rendering starts by itself once a composition is loaded and the view is in a window.
    void setAutostartsRendering(bool flag);
    bool autostartsRendering() const { return autostarts_; }
    void setEventForwardingMask(std::uint64_t mask) { eventForwardingMask_ = mask; }
    std::uint64_t eventForwardingMask() const { return eventForwardingMask_; }

    // Published input keys in publication order; empty when nothing is loaded.
    std::vector<std::string> inputKeys() const;
    // Nil clears the input back to its default; false for keys the composition does not publish.
    bool setValue(const foundation::Value& value, const std::string& key);
    // The input's value, or its default; nil for keys the composition does not publish.
    foundation::Value valueForInputKey(const std::string& key) const;

    std::uint64_t renderedFrameCount() const { return renderedFrameCount_; }
    // Events the forwarding mask let through to the composition (ours has no interactive layer, so
    // they change nothing on screen).
    std::uint64_t forwardedEventCount() const { return forwardedEventCount_; }

    // Events whose type the forwarding mask holds go to the composition; the rest up the chain.
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const appkit::NSEvent& event) override { forwardEvent(event); }
    void mouseUp(const appkit::NSEvent& event) override { forwardEvent(event); }
    void rightMouseDown(const appkit::NSEvent& event) override { forwardEvent(event); }
    void rightMouseUp(const appkit::NSEvent& event) override { forwardEvent(event); }
    void otherMouseDown(const appkit::NSEvent& event) override { forwardEvent(event); }
    void otherMouseUp(const appkit::NSEvent& event) override { forwardEvent(event); }
    void mouseMoved(const appkit::NSEvent& event) override { forwardEvent(event); }
    void mouseDragged(const appkit::NSEvent& event) override { forwardEvent(event); }
    void rightMouseDragged(const appkit::NSEvent& event) override { forwardEvent(event); }
    void otherMouseDragged(const appkit::NSEvent& event) override { forwardEvent(event); }
    void scrollWheel(const appkit::NSEvent& event) override { forwardEvent(event); }
    void keyDown(const appkit::NSEvent& event) override { forwardEvent(event); }
    void keyUp(const appkit::NSEvent& event) override { forwardEvent(event); }
    // The last rendered frame (nullptr when none is shown).
    std::shared_ptr<appkit::NSImage> currentFrame() const { return frameImage_; }

    void setFrame(appkit::NSRect frame) override;
    void drawRect(appkit::NSRect dirtyRect, appkit::NSGraphicsContext& context) override;
    void viewDidMoveToWindow() override;
    std::string description() const override;

private:
    void forwardEvent(const appkit::NSEvent& event);
    bool canRender() const;
    void compositionChanged();
    void scheduleFrame();
    void cancelFrame();
    void renderFrame();
    void autostartIfReady();
    void dropFrame();

    std::shared_ptr<const QCComposition> composition_;
    std::optional<std::string> loadedPath_;
    std::map<std::string, foundation::Value> values_;
    bool rendering_ = false;
    bool paused_ = false;
    bool autostarts_ = false;
    bool changed_ = false;
    double maxFrameRate_ = 0;
    std::uint64_t eventForwardingMask_ = 0;
    std::uint64_t renderedFrameCount_ = 0;
    std::uint64_t forwardedEventCount_ = 0;
    std::optional<double> lastFrameTime_;
    foundation::NSRunLoop::Token pendingFrame_ = 0;
    std::shared_ptr<appkit::NSImage> frameImage_;
};

}  // namespace quartz
