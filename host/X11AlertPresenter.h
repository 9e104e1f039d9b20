#pragma once

#include <memory>
#include <string>
#include <vector>

#include "X11AlertLayout.h"
#include "X11Connection.h"
#include "appkit/NSAlertPresenter.h"
#include "appkit/NSGeometry.h"
#include "foundation/NSRunLoop.h"

namespace appkit {
class NSControl;
}

union _XEvent;
struct _cairo;

// Shows alerts in window mode as a small transient window of their own: the message, the
// informative text, the accessory's fields and pop-up buttons, and the buttons. Keys go to the alert
// (Return, Escape, Tab, typing into the focused field, ↑/↓ on a pop-up button); a click presses a
// button or focuses a field; closing the window aborts the alert.
class X11AlertPresenter : public appkit::NSAlertPresenter,
                          public std::enable_shared_from_this<X11AlertPresenter> {
public:
    // On a connection of its own to the display ("": $DISPLAY), so its events are its own; the
    // window is transient for `owner` (0: none). Nothing, with `error` set, without a server.
    static std::shared_ptr<X11AlertPresenter> open(const std::string& display, X11Connection::XID owner,
                                                   std::string& error);
    X11AlertPresenter(std::shared_ptr<X11Connection> connection, X11Connection::XID owner);
    ~X11AlertPresenter() override;

    void presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) override;
    void alertDidEnd(const std::shared_ptr<appkit::NSAlert>& alert) override;

    // The shown alert's window (0: none), for tests.
    X11Connection::XID window() const { return window_; }

private:
    struct Region {
        X11Connection::XID kind;  // 0: a button (at `index`), 1: an accessory control
        std::size_t index;
        int x, y, width, height;
        std::shared_ptr<appkit::NSControl> control;  // the accessory control's
    };
    void drainEvents();
    void handle(const _XEvent& event);
    void draw();
    X11AlertLayout measure() const;
    void layOut(_cairo* cr);
    void close();

    std::shared_ptr<X11Connection> connection_;
    X11Connection::XID owner_;
    X11Connection::XID window_ = 0;
    unsigned long deleteWindowAtom_ = 0;
    std::shared_ptr<appkit::NSAlert> alert_;
    foundation::NSRunLoop::Token source_ = 0;
    std::vector<Region> regions_;
    X11AlertLayout layout_;
};
