#pragma once

#include <memory>
#include <string>

#include "X11Connection.h"
#include "coregraphics/CGWindowList.h"

// The library's screen capture on an X server: reads the root window (XGetImage) in the rectangle
// asked for, global screen points turned into root coordinates from the primary monitor, as the host
// places its screens. Pixels beyond the root window stay transparent.
class X11ScreenCapture {
public:
    // The service for a connection of its own to `display` ("" for $DISPLAY); an empty service, with
    // `error` set, when the server cannot be reached.
    static coregraphics::CGWindowCaptureService open(const std::string& display, std::string& error);
    // The pixels of root-window area (x, y, width, height), rows top to bottom; nullptr when the
    // server gives none.
    static std::shared_ptr<coregraphics::CGImage> readRoot(X11Connection& connection, int x, int y, int width,
                                                           int height);
};
