#include "screensaver/ScreenSaverView.h"

#include <cmath>

#include "appkit/NSWindow.h"
#include "foundation/NSTimer.h"

namespace screensaver {

ScreenSaverView::ScreenSaverView() = default;

ScreenSaverView::~ScreenSaverView() {
    stopTimer();
}

bool ScreenSaverView::initWithFrame(appkit::NSRect frame, bool isPreview) {
    const bool finite = std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) &&
                        std::isfinite(frame.size.width) && std::isfinite(frame.size.height);
    if (!finite || frame.size.width < 0 || frame.size.height < 0) return false;
    setFrame(frame);
    isPreview_ = isPreview;
    return true;
}

void ScreenSaverView::setAnimationTimeInterval(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    animationTimeInterval_ = seconds;
    if (animating_) {
        stopTimer();
        startTimer();
    }
}

void ScreenSaverView::startAnimation() {
    if (animating_) return;
    animating_ = true;
    startTimer();
}

void ScreenSaverView::stopAnimation() {
    animating_ = false;
    stopTimer();
}

void ScreenSaverView::animateOneFrame() {
    reachedBaseFrame_ = true;
}

bool ScreenSaverView::hasConfigureSheet() {
    return false;
}

std::shared_ptr<appkit::NSWindow> ScreenSaverView::configureSheet() {
    return nullptr;
}

void ScreenSaverView::tearDown() {
    stopAnimation();
}

void ScreenSaverView::startTimer() {
    // The timer does not keep the view alive: the host owns it and stops the animation.
    std::weak_ptr<foundation::NSObject> weak = weak_from_this();
    timer_ = foundation::NSTimer::scheduledTimerWithTimeInterval(
        animationTimeInterval_, true, [weak](foundation::NSTimer&) {
            auto self = std::static_pointer_cast<ScreenSaverView>(weak.lock());
            if (!self) return;
            self->reachedBaseFrame_ = false;
            self->animateOneFrame();
            // A frame that reached only the base's empty one draws nothing, and neither will the next:
            // waking the process 60 times a second for them would be most of an idle saver's CPU time.
            if (self->reachedBaseFrame_) self->stopTimer();
        });
}

void ScreenSaverView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace screensaver
