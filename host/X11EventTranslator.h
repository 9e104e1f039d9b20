#pragma once

#include <memory>
#include <string>

#include "X11Presenter.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGeometry.h"

union _XEvent;

// Turns the X server's input events into the events a window receives: positions move from the
// presenter's area (pixels, origin top left) to the window's content (points, origin bottom left).
class X11EventTranslator {
public:
    // Nothing for events that are not input, or that happened outside the area.
    static std::shared_ptr<appkit::NSEvent> translate(const _XEvent& event, const X11Rect& area,
                                                      appkit::NSSize contentSize);
    // X's modifier state bits as the platform's flags (Mod1: Option, Mod4: Command).
    static appkit::NSEventModifierFlags modifierFlags(unsigned int state);
    // XLookupString's Latin-1 text as UTF-8.
    static std::string latin1ToUTF8(const char* bytes, int length);
    // Where an input event happened in its window; false for other events.
    static bool eventPosition(const _XEvent& event, int& x, int& y);
};
