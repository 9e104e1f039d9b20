/*
 * Feeds hand-made X events to the translator, without any server, and checks the AppKit events
 * that come out. Positions go from window pixels, with y downwards, through the area's offset and
 * scale to content points, with y upwards. Events with no counterpart, such as a press outside the
 * area or an expose, give an empty result.
 */
#include <gtest/gtest.h>

#include "X11EventTranslator.h"
// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>

namespace {

using appkit::NSEventType;

// Coordinates are pixels of the whole window, not of the area. The state holds the buttons and
// modifiers down before the event.
XEvent buttonEvent(int type, unsigned int button, int x, int y, unsigned int state = 0) {
    XEvent event{};
    event.type = type;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.state = state;
    return event;
}

// The area is 100x50 pixels at (100, 0) of the window; the view's content is 200x100 points.
const X11Rect kArea{100, 0, 100, 50};
// Against the area's 100x50 pixels this makes two points per pixel in both directions.
const appkit::NSSize kContent{200, 100};

TEST(X11EventTranslator, MovesPositionsIntoTheWindowsContent) {
    auto event = X11EventTranslator::translate(buttonEvent(ButtonPress, Button1, 100, 0), kArea, kContent);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type(), NSEventType::LeftMouseDown);
    // The top-left pixel's centre, in points from the bottom left.
    EXPECT_DOUBLE_EQ(event->locationInWindow().x, 1.0);
    // The centre is 0.5 pixels below the area's top, which is 1 point at this scale; counted from
    // the bottom that is 100 - 1 = 99.
    EXPECT_DOUBLE_EQ(event->locationInWindow().y, 99.0);
    // One pixel left of the area, which starts at x 100.
    EXPECT_FALSE(X11EventTranslator::translate(buttonEvent(ButtonPress, Button1, 99, 0), kArea, kContent));
}

TEST(X11EventTranslator, MapsButtonsWheelAndModifiers) {
    struct Case {
        int type;
        unsigned int button, state;
        NSEventType expected;
        int buttonNumber;
    };
    // X counts left, middle, right as 1, 2, 3, while AppKit has left 0, right 1 and middle 2. X
    // uses 4 to 7 for scrolling, so its button 8 is the next real one and becomes 3.
    for (const Case& c : {Case{ButtonPress, Button3, 0, NSEventType::RightMouseDown, 1},
                          Case{ButtonRelease, Button1, 0, NSEventType::LeftMouseUp, 0},
                          Case{ButtonPress, Button2, 0, NSEventType::OtherMouseDown, 2},
                          Case{ButtonPress, 8, 0, NSEventType::OtherMouseDown, 3},
                          Case{ButtonPress, Button4, 0, NSEventType::ScrollWheel, 0}}) {
        auto event =
            X11EventTranslator::translate(buttonEvent(c.type, c.button, 150, 25, c.state), kArea, kContent);
        ASSERT_TRUE(event) << c.button;
        EXPECT_EQ(event->type(), c.expected) << c.button;
        // A wheel event's button number is not checked; the 0 in its case only fills the field.
        if (c.expected != NSEventType::ScrollWheel) {
            EXPECT_EQ(event->buttonNumber(), c.buttonNumber) << c.button;
        }
    }
    auto up = X11EventTranslator::translate(buttonEvent(ButtonPress, Button4, 150, 25), kArea, kContent);
    // X reports a wheel notch as a press and a release of button 4. Only the press may scroll, or
    // each notch would count twice.
    EXPECT_EQ(up->deltaY(), 1);
    EXPECT_FALSE(
        X11EventTranslator::translate(buttonEvent(ButtonRelease, Button4, 150, 25), kArea, kContent));

    XEvent drag{};
    drag.type = MotionNotify;
    drag.xmotion.x = 150;
    drag.xmotion.y = 25;
    // A motion event names no button, so the drag is recognised by the button mask in its state.
    // That mask must not turn up among the modifier flags, where Mod4 stands for Command.
    drag.xmotion.state = Button1Mask | ShiftMask | Mod4Mask;
    auto dragged = X11EventTranslator::translate(drag, kArea, kContent);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->type(), NSEventType::LeftMouseDragged);
    EXPECT_EQ(dragged->modifierFlags(),
              appkit::NSEventModifierFlagShift | appkit::NSEventModifierFlagCommand);

    XEvent expose{};
    expose.type = Expose;
    EXPECT_FALSE(X11EventTranslator::translate(expose, kArea, kContent));
}

}  // namespace
