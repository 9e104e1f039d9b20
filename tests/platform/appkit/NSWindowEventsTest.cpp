/*
 * Sends events to a window and checks which view ends up with them. A recording content view fills
 * the window and a composition view lies over its left half, so a click's position picks between
 * the two, while a key goes to the first view that accepts it. The composition counts the events
 * its mask lets through; a click it declines climbs to the content view, its superview, which
 * records it.
 */
#include <gtest/gtest.h>

#include "appkit/NSEvent.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "quartz/QCView.h"
#include "support/ManualRunLoop.h"

namespace {

using appkit::NSEvent;
using appkit::NSEventType;

// A view that keeps what reached it.
class RecordingView : public appkit::NSView {
public:
    using NSView::NSView;
    // Does not pass the event on, so the content view is the end of the chain in these tests.
    void mouseDown(const NSEvent& event) override { received.push_back(event.type()); }
    void keyDown(const NSEvent& event) override { received.push_back(event.type()); }
    std::vector<NSEventType> received;
};

class NSWindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<appkit::NSWindow>(appkit::NSMakeRect(0, 0, 200, 100));
        content = std::make_shared<RecordingView>();
        window->setContentView(content);
        // The composition covers the left half.
        composition = std::make_shared<quartz::QCView>(appkit::NSMakeRect(0, 0, 100, 100));
        content->addSubview(composition);
    }
    static std::shared_ptr<NSEvent> click(double x, double y) {
        return NSEvent::mouseEventWithType(NSEventType::LeftMouseDown, {x, y}, 0, 0, 0, 1);
    }
    // Declared first and so destroyed last, after the window and its views.
    orvex::test::ManualRunLoop runLoop;
    std::shared_ptr<appkit::NSWindow> window;
    std::shared_ptr<RecordingView> content;
    std::shared_ptr<quartz::QCView> composition;
};

TEST_F(NSWindowEvents, MouseEventsGoToTheViewUnderThem) {
    composition->setEventForwardingMask(appkit::NSEventMaskAny);
    window->sendEvent(*click(50, 50));
    EXPECT_EQ(composition->forwardedEventCount(), 1u);
    EXPECT_TRUE(content->received.empty());

    // x = 150 lies right of the composition, which ends at 100, so its count stays at 1 and the
    // content view gets the click.
    window->sendEvent(*click(150, 50));
    EXPECT_EQ(composition->forwardedEventCount(), 1u);
    EXPECT_EQ(content->received, std::vector<NSEventType>{NSEventType::LeftMouseDown});
}

TEST_F(NSWindowEvents, TheCompositionTakesOnlyTheEventsItsMaskHolds) {
    // The mask holds key presses only, so one test sees both a declined click and an accepted key.
    composition->setEventForwardingMask(appkit::NSEventMaskFromType(NSEventType::KeyDown));
    window->sendEvent(*click(50, 50));
    EXPECT_EQ(composition->forwardedEventCount(), 0u);
    EXPECT_EQ(content->received.size(), 1u) << "the click goes up the responder chain";

    // Key events go to the first view that accepts them: the composition.
    auto key = NSEvent::keyEventWithType(NSEventType::KeyDown, {150, 50}, 0, 0, "a", 38);
    // The key's location, (150, 50), is over the content view, yet the composition gets it:
    // position does not matter for keys.
    window->sendEvent(*key);
    EXPECT_EQ(composition->forwardedEventCount(), 1u);
    EXPECT_EQ(window->firstResponder(), composition);
}

// Nothing changes between the two displays and the run loop is not turned, so the observer has to
// be called directly for each display, needed or not.
TEST_F(NSWindowEvents, TellsTheObserverOfEveryDisplay) {
    int displays = 0;
    window->setDisplayObserver([&] { ++displays; });
    window->display();
    window->display();
    EXPECT_EQ(displays, 2);
}

}  // namespace
