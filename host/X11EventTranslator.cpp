/*
 * Builds NSEvent objects from Xlib's key, button and motion events and drops the rest. translate()
 * is the way in: eventPosition() filters by type and finds the pixel, the area test rejects
 * positions outside the view, and the pixel becomes a point in the content before the type decides
 * what is built. No state is kept between calls, so a drag is recognised from the button bits X
 * sends with the motion.
 */
#include "X11EventTranslator.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using appkit::NSEventType;

NSEventType buttonType(unsigned int button, bool down) {
    switch (button) {
        case Button1:
            return down ? NSEventType::LeftMouseDown : NSEventType::LeftMouseUp;
        case Button3:
            return down ? NSEventType::RightMouseDown : NSEventType::RightMouseUp;
        default:
            return down ? NSEventType::OtherMouseDown : NSEventType::OtherMouseUp;
    }
}

// Several buttons can be down at once, so the order of the tests decides: with left and right both
// held, the drag counts as a left one.
NSEventType motionType(unsigned int state) {
    if (state & Button1Mask) return NSEventType::LeftMouseDragged;
    if (state & Button3Mask) return NSEventType::RightMouseDragged;
    if (state & (Button2Mask | Button4Mask | Button5Mask)) return NSEventType::OtherMouseDragged;
    return NSEventType::MouseMoved;
}

// The platform numbers buttons from 0 (left, right, middle, then the rest); X from 1 (left, middle,
// right, four wheel directions, then the rest).
int buttonNumber(unsigned int button) {
    switch (button) {
        case Button1:
            return 0;
        case Button2:
            return 2;
        case Button3:
            return 1;
        default:
            // Buttons 8 and up follow the three main ones, with the four wheel directions left
            // out: 8 gives 3, 9 gives 4. translate() turns 4 to 7 into scrolling before it would
            // ask for their number.
            return button >= 8 ? static_cast<int>(button) - 5 : static_cast<int>(button) - 1;
    }
}

}  // namespace

bool X11EventTranslator::eventPosition(const XEvent& event, int& x, int& y) {
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            x = event.xkey.x;
            y = event.xkey.y;
            return true;
        case ButtonPress:
        case ButtonRelease:
            x = event.xbutton.x;
            y = event.xbutton.y;
            return true;
        case MotionNotify:
            x = event.xmotion.x;
            y = event.xmotion.y;
            return true;
        default:
            return false;
    }
}

appkit::NSEventModifierFlags X11EventTranslator::modifierFlags(unsigned int state) {
    appkit::NSEventModifierFlags flags = 0;
    if (state & LockMask) flags |= appkit::NSEventModifierFlagCapsLock;
    if (state & ShiftMask) flags |= appkit::NSEventModifierFlagShift;
    if (state & ControlMask) flags |= appkit::NSEventModifierFlagControl;
    if (state & Mod1Mask) flags |= appkit::NSEventModifierFlagOption;
    if (state & Mod4Mask) flags |= appkit::NSEventModifierFlagCommand;
    return flags;
}

// XLookupString gives Latin-1; the events carry UTF-8.
std::string X11EventTranslator::latin1ToUTF8(const char* bytes, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // Where char is signed, 0xE9 would be negative, pass the test below 0x80 and go out as a
        // lone byte.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            // Two bytes are enough for the upper half of Latin-1: 0xE9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::shared_ptr<appkit::NSEvent> X11EventTranslator::translate(const XEvent& event, const X11Rect& area,
                                                               appkit::NSSize contentSize) {
    int x = 0, y = 0;
    // contains() can be true only for a positive width and height, so the divisions below never
    // meet zero.
    if (!eventPosition(event, x, y) || !area.contains(x, y)) return nullptr;
    // Pixels of the area to points of the content, flipped to the bottom-left origin.
    const double sx = contentSize.width / area.width, sy = contentSize.height / area.height;
    // The half pixel aims at the pixel's centre and keeps the point off the edges: with 1080 pixel
    // rows over 540 points, row 0 gives 540 - 0.25 = 539.75 and row 1079 gives 0.25.
    const appkit::NSPoint location{(x - area.x + 0.5) * sx, contentSize.height - (y - area.y + 0.5) * sy};
    switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            // XLookupString takes a non-const pointer, and the event is const here, so it works on
            // a copy.
            XKeyEvent key = event.xkey;
            char text[32];
            KeySym symbol = 0;
            // The text is not null-terminated, so the length must go along with it; keys such as
            // Shift give length 0 and an event with empty text.
            const int length = XLookupString(&key, text, sizeof text, &symbol, nullptr);
            return appkit::NSEvent::keyEventWithType(
                event.type == KeyPress ? NSEventType::KeyDown : NSEventType::KeyUp, location,
                modifierFlags(key.state), key.time / 1000.0, latin1ToUTF8(text, length),
                static_cast<std::uint16_t>(key.keycode));
        }
        case ButtonPress:
        case ButtonRelease: {
            const auto& b = event.xbutton;
            if (b.button >= 4 && b.button <= 7) {
                // X sends a press and a release for a wheel step; dropping the release leaves one
                // scroll event per step.
                if (event.type == ButtonRelease) return nullptr;
                const double dy = b.button == 4 ? 1 : b.button == 5 ? -1 : 0;
                const double dx = b.button == 6 ? 1 : b.button == 7 ? -1 : 0;
                return appkit::NSEvent::scrollWheelEventWithDelta(location, modifierFlags(b.state),
                                                                  b.time / 1000.0, dx, dy);
            }
            return appkit::NSEvent::mouseEventWithType(buttonType(b.button, event.type == ButtonPress),
                                                       location, modifierFlags(b.state), b.time / 1000.0,
                                                       buttonNumber(b.button), 1);
        }
        case MotionNotify: {
            const auto& m = event.xmotion;
            return appkit::NSEvent::mouseEventWithType(motionType(m.state), location, modifierFlags(m.state),
                                                       m.time / 1000.0, 0, 0);
        }
        default:
            return nullptr;
    }
}
