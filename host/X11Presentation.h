#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "X11Connection.h"
#include "X11Presenter.h"
#include "X11ScreenList.h"
#include "appkit/NSGeometry.h"
#include "foundation/NSRunLoop.h"

namespace appkit {
class NSScreen;
class NSWindow;
}  // namespace appkit

union _XEvent;

// The host's views on the screens of an X server: where each view goes (its screen and window frame),
// putting each window's frames on the server at most at the composition's frame rate and only when a
// frame was drawn, and passing the server's input, exposures and resizes to the windows.
class X11Presentation {
public:
    enum class Target {
        OwnWindows,  // a window of its own per screen
        Window,      // all of an existing window (xscreensaver's, or one given by id)
        Root,        // the root window, each screen's part of it
    };
    struct Request {
        Target target = Target::OwnWindows;
        X11Connection::XID window = 0;            // Target::Window
        std::optional<std::pair<int, int>> size;  // Target::OwnWindows: not full screen but this size
        std::string display;                      // "" for $DISPLAY
    };
    // One place to show a view: the screen it is on and its window's frame (global, origin bottom left).
    struct Place {
        std::shared_ptr<appkit::NSScreen> screen;
        appkit::NSRect frame;
    };

    static std::unique_ptr<X11Presentation> open(const Request& request, std::string& error);
    ~X11Presentation();

    // Every screen of the server, the primary first, as the platform lists them.
    const std::vector<std::shared_ptr<appkit::NSScreen>>& screens() const { return screens_; }
    const std::vector<Place>& places() const { return places_; }

    // Puts the window's frames on place `index` and gives it the input there.
    void attach(std::size_t index, const std::shared_ptr<appkit::NSWindow>& window);
    // Watches the connection on the run loop. `onEnd` runs when the window drawn into is destroyed or
    // the user closes one of the host's own windows.
    void start(foundation::NSRunLoop& loop, std::function<void()> onEnd);

    std::uint64_t presentedCount(std::size_t index) const;
    // The X window place `index` is drawn into (0 for none).
    X11Connection::XID windowAt(std::size_t index) const;

private:
    struct Slot {
        std::unique_ptr<X11Presenter> presenter;
        std::weak_ptr<appkit::NSWindow> window;
        double lastPresent = -1e300;
        foundation::NSRunLoop::Token pending = 0;
    };

    explicit X11Presentation(std::shared_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}
    bool makePlaces(const Request& request, const std::vector<X11Monitor>& monitors, std::string& error);
    void addPlace(std::unique_ptr<X11Presenter> presenter, const X11Monitor& monitor,
                  const std::vector<X11Monitor>& monitors);
    void frameDisplayed(std::size_t index);
    void present(std::size_t index);
    void drainEvents();
    void handle(const _XEvent& event);
    void resize(Slot& slot, int width, int height);

    std::shared_ptr<X11Connection> connection_;
    std::vector<std::shared_ptr<appkit::NSScreen>> screens_;
    std::vector<Place> places_;
    std::vector<Slot> slots_;
    std::function<void()> onEnd_;
    unsigned long deleteWindowAtom_ = 0;
    bool drainScheduled_ = false;
};
