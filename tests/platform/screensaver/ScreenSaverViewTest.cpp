/*
 * Drives a screen saver view with a hand-advanced run loop, so frame counts are exact and need no
 * real waiting. The tests cover which frames the initialiser takes, how the interval sets the
 * number of animateOneFrame calls, and when a view gives up its frame timer. The counting subclass
 * overrides that method; the last test uses the base class, which has no frames to draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screensaver/ScreenSaverView.h"
#include "support/ManualRunLoop.h"

using appkit::NSMakeRect;

namespace {

class CountingSaver : public screensaver::ScreenSaverView {
public:
    void animateOneFrame() override { ++frames; }
    int frames = 0;
};

TEST(ScreenSaverViewTest, InitialiserRefusesInvalidFrames) {
    // NaN compares false with everything, so a plain "width < 0" check would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& frame : {NSMakeRect(0, 0, -1, 10), NSMakeRect(0, 0, 10, -1), NSMakeRect(nan, 0, 10, 10),
                              NSMakeRect(0, 0, std::numeric_limits<double>::infinity(), 10)}) {
        auto view = std::make_shared<CountingSaver>();
        EXPECT_FALSE(view->initWithFrame(frame, false));
    }
    auto view = std::make_shared<CountingSaver>();
    // Zero is the smallest valid size. The same view is then initialised again, and the second
    // call must replace both frame and preview flag.
    EXPECT_TRUE(view->initWithFrame(NSMakeRect(0, 0, 0, 0), true));
    EXPECT_TRUE(view->isPreview());
    EXPECT_TRUE(view->initWithFrame(NSMakeRect(10, 20, 640, 480), false));
    EXPECT_EQ(view->frame(), NSMakeRect(10, 20, 640, 480));
    EXPECT_FALSE(view->isPreview());
    EXPECT_FALSE(view->hasConfigureSheet());
    EXPECT_EQ(view->configureSheet(), nullptr);
}

TEST(ScreenSaverViewTest, AnimatesOneFrameEachIntervalUntilStopped) {
    orvex::test::ManualRunLoop run;
    auto view = std::make_shared<CountingSaver>();
    ASSERT_TRUE(view->initWithFrame(NSMakeRect(0, 0, 10, 10), false));
    view->setAnimationTimeInterval(0.25);
    view->startAnimation();
    view->startAnimation();  // a second start changes nothing
    EXPECT_TRUE(view->isAnimating());
    run.advance(1.0);
    // 1.0 / 0.25 gives 4; a second timer left by the repeated start would give 8.
    EXPECT_EQ(view->frames, 4);

    view->setAnimationTimeInterval(0.5);
    run.advance(1.0);
    // The new interval applies while running: 4 + 1.0 / 0.5 = 6.
    EXPECT_EQ(view->frames, 6);

    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    run.advance(1.0);
    EXPECT_EQ(view->frames, 6);
}

TEST(ScreenSaverViewTest, AViewWithoutFramesOfItsOwnKeepsNoFrameTimer) {
    orvex::test::ManualRunLoop run;
    auto view = std::make_shared<screensaver::ScreenSaverView>();
    ASSERT_TRUE(view->initWithFrame(NSMakeRect(0, 0, 10, 10), false));
    view->setAnimationTimeInterval(0.25);
    view->startAnimation();
    // Taken as a baseline because other work may be pending too; only the drop by one matters.
    const auto pending = run.loop().pendingCount();
    EXPECT_GE(pending, 1u);
    run.advance(0.25);  // the first frame finds nothing to draw
    EXPECT_EQ(run.loop().pendingCount(), pending - 1);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    view->startAnimation();  // a new start tries again
    EXPECT_EQ(run.loop().pendingCount(), pending);
    view->stopAnimation();
}

}  // namespace
