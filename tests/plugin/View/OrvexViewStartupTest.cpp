#include <gtest/gtest.h>

#include "Kq/Classes/KqiTunesManager.h"
#include "Preferences/PreferencesWC.h"
#include "appkit/NSWindow.h"
#include "support/PluginEnvironment.h"

namespace {

using orvex::test::PluginEnvironment;

class CountingView : public OrvexView {
public:
    int startAnimations = 0;
    // Counts the call and then forwards it, so the view behaves as it would without the counter.
    void startAnimation() override {
        ++startAnimations;
        OrvexView::startAnimation();
    }
};

TEST(OrvexViewStartup, SendsItselfStartAnimationAfterOneThreeAndFiveSeconds) {
    PluginEnvironment env;
    auto view = env.makeView<CountingView>();
    ASSERT_TRUE(view);
    // Times add up from creation: 0.99 is just short of the first message, then 1, 3 and 5 seconds
    // are reached exactly.
    env.run.advance(0.99);
    EXPECT_EQ(view->startAnimations, 0);
    env.run.advance(0.01);
    EXPECT_EQ(view->startAnimations, 1);
    env.run.advance(2.0);
    EXPECT_EQ(view->startAnimations, 2);
    env.run.advance(2.0);
    EXPECT_EQ(view->startAnimations, 3);
    // A long further wait shows that the series ends after the third message.
    env.run.advance(60.0);
    EXPECT_EQ(view->startAnimations, 3);
}

TEST(OrvexViewStartup, OnNewerSystemsLoopsEveryHalfSecondAndNeverTakesTheBridge) {
    PluginEnvironment env("10.14.0");
    auto view = env.makeView();
    EXPECT_FALSE(view->kqiTunesManager());
    // Past the last start-up message at 5 seconds, so what remains pending belongs to the loop.
    env.run.advance(5.5);
    // Of the view's own delayed messages only the loop is left, and it keeps coming back.
    EXPECT_EQ(env.run.loop().pendingCount(view.get()), 1u);
    env.run.advance(100.0);
    EXPECT_EQ(env.run.loop().pendingCount(view.get()), 1u);
}

TEST(OrvexViewStartup, OnOlderSystemsTakesTheSharedBridgeAndStartsNoLoop) {
    PluginEnvironment env("10.13.6");
    auto view = env.makeView();
    EXPECT_EQ(view->kqiTunesManager(), KqiTunesManager::shared());
    env.run.advance(5.5);
    EXPECT_EQ(env.run.loop().pendingCount(view.get()), 0u);
}

TEST(OrvexViewStartup, CompositionViewHasNoFrameUntilTheFirstLoadGivesItTheViewsFrame) {
    PluginEnvironment env;
    auto view = env.makeView(appkit::NSMakeRect(10, 20, 640, 480));
    auto composition = view->viewQuartzComposition();
    ASSERT_TRUE(composition);
    // The composition view exists before its first load, but the frame is assigned during that
    // load.
    EXPECT_EQ(composition->frame(), appkit::NSZeroRect);
    EXPECT_FALSE(composition->isLoaded());
    env.run.runDue();
    EXPECT_TRUE(composition->isLoaded());
    EXPECT_EQ(composition->frame(), appkit::NSMakeRect(10, 20, 640, 480));
    EXPECT_EQ(composition->superview(), view);
}

TEST(OrvexViewStartup, ClosingTheSheetReloadsTheComposition) {
    PluginEnvironment env;
    auto view = env.makeView();
    env.run.runDue();
    auto first = view->viewQuartzComposition();
    view->windowWillClose({});
    EXPECT_FALSE(view->preferencesWC());
    env.run.advance(0.3);
    ASSERT_TRUE(view->viewQuartzComposition());
    // The reload makes a new composition view, so pointers taken earlier no longer refer to the
    // shown one.
    EXPECT_NE(view->viewQuartzComposition(), first);
    EXPECT_TRUE(view->viewQuartzComposition()->isLoaded());
}

TEST(OrvexViewStartup, EachSheetRequestMakesANewControllerThatReplacesTheLastOne) {
    PluginEnvironment env;
    auto view = env.makeView();
    auto first = view->configureSheet();
    auto firstController = view->preferencesWC();
    auto second = view->configureSheet();
    ASSERT_TRUE(first && second && firstController);
    EXPECT_NE(second, first);
    EXPECT_NE(view->preferencesWC(), firstController);
    EXPECT_EQ(view->preferencesWC()->window(), second);
    EXPECT_EQ(second->delegate(), view);
}

}  // namespace
