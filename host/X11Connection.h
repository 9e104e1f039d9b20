#pragma once

#include <functional>
#include <memory>
#include <string>

struct _XDisplay;

// The host's one connection to the X server, shared by every window it draws into. X protocol errors
// are logged and survived: a window that another program destroys must not take the host down with it.
// Losing the connection itself cannot be survived (Xlib goes no further), so it calls the handler set
// with setConnectionLostHandler(), which ends the process after its reports are written.
class X11Connection {
public:
    using XID = unsigned long;

    // `name` "" means $DISPLAY. Nothing, with `error` set, when the server cannot be reached.
    static std::shared_ptr<X11Connection> open(const std::string& name, std::string& error);
    static void setConnectionLostHandler(std::function<void()> handler);
    // The server went away: nothing may be sent any more (the handler's reports must not draw).
    static bool isLost();

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return display_; }
    int fileDescriptor() const;
    int screen() const;
    XID rootWindow() const;
    void flush();

    // Runs `requests` and waits for the server's answer: false when it refused one of them. The refusal
    // is expected by the caller, so it is not logged.
    bool succeeds(const std::function<void()>& requests);

private:
    explicit X11Connection(_XDisplay* display) : display_(display) {}
    _XDisplay* display_;
};
