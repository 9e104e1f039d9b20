#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "X11Connection.h"
#include "X11ScreenList.h"

struct _cairo_surface;

// A rectangle of a window in X coordinates (origin top left, pixels).
struct X11Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Puts one view's frames on the X server: into a window of its own, into another program's window
// (xscreensaver's), or into a monitor's part of the root window. A frame is drawn through Cairo's Xlib
// surface, scaled to the area when the sizes differ, and kept to repaint what the server exposes.
class X11Presenter {
public:
    using XID = X11Connection::XID;

    // A window of its own on the monitor: full screen, or `size` (width, height) at the monitor's origin.
    static std::unique_ptr<X11Presenter> makeWindow(std::shared_ptr<X11Connection> connection,
                                                    const X11Monitor& monitor,
                                                    std::optional<std::pair<int, int>> size,
                                                    std::string& error);
    // All of an existing window, sized to it and following its size.
    static std::unique_ptr<X11Presenter> adoptWindow(std::shared_ptr<X11Connection> connection, XID window,
                                                     std::string& error);
    // A fixed part of an existing window (a monitor's area of the root window).
    static std::unique_ptr<X11Presenter> adoptArea(std::shared_ptr<X11Connection> connection, XID window,
                                                   X11Rect area, std::string& error);

    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    XID window() const { return window_; }
    bool ownsWindow() const { return ownsWindow_; }
    X11Rect area() const { return area_; }
    // The area's top-left corner in root coordinates, as it was when the presenter was made.
    std::pair<int, int> rootOrigin() const { return rootOrigin_; }

    // Draws the frame (a Cairo image surface) over the area and keeps it for repaint().
    void present(_cairo_surface* frame);
    // Draws the last frame again (after an Expose).
    void repaint();
    // The adopted window's new size (from its ConfigureNotify); the area follows it.
    void windowResized(int width, int height);
    std::uint64_t presentedCount() const { return presented_; }

private:
    X11Presenter(std::shared_ptr<X11Connection> connection, XID window, bool owns, bool followsWindow,
                 X11Rect area);
    static bool describeWindow(X11Connection& connection, XID window, X11Rect& size, std::string& error);
    void selectInput();
    void draw();

    std::shared_ptr<X11Connection> connection_;
    XID window_;
    bool ownsWindow_;
    bool followsWindow_;
    X11Rect area_;
    std::pair<int, int> rootOrigin_{0, 0};
    X11Rect windowSize_;
    _cairo_surface* target_ = nullptr;
    _cairo_surface* lastFrame_ = nullptr;
    std::uint64_t presented_ = 0;
};
