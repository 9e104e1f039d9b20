#pragma once

#include <memory>

#include "appkit/NSView.h"

namespace appkit {
class NSWindow;
}
namespace foundation {
class NSTimer;
}

namespace screensaver {

// The base view of a screen-saver module. While it animates, a main run-loop timer sends
// animateOneFrame every animationTimeInterval; a view whose frames reach only the base's empty
// animateOneFrame (a view that does not override it) keeps animating without the timer.
class ScreenSaverView : public appkit::NSView {
public:
    ScreenSaverView();
    ~ScreenSaverView() override;

    // The base initialiser; false when the frame is invalid (not finite, or a negative size).
    bool initWithFrame(appkit::NSRect frame, bool isPreview);

    double animationTimeInterval() const { return animationTimeInterval_; }
    void setAnimationTimeInterval(double seconds);

    virtual void startAnimation();
    virtual void stopAnimation();
    bool isAnimating() const { return animating_; }
    virtual void animateOneFrame();

    virtual bool hasConfigureSheet();
    virtual std::shared_ptr<appkit::NSWindow> configureSheet();
    // Sent by the host when it is done with the view, before it lets go of it: the view lets go of
    // whatever would keep it alive (timers, delayed work). The base view stops its animation.
    virtual void tearDown();

    bool isPreview() const { return isPreview_; }

private:
    void startTimer();
    void stopTimer();

    double animationTimeInterval_ = 1.0 / 30.0;
    bool animating_ = false;
    bool isPreview_ = false;
    bool reachedBaseFrame_ = false;
    std::shared_ptr<foundation::NSTimer> timer_;
};

}  // namespace screensaver
