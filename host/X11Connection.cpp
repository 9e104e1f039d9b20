/*
 * Opens X displays and decides what happens when Xlib reports trouble. Its two handlers serve the
 * whole process, so their state is kept in file-level variables shared by every connection: a loss
 * on one marks them all as lost. Protocol errors are logged and survived, or just noted while
 * succeeds() is running. A lost connection calls the registered handler and then ends the process.
 */
#include "X11Connection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/SystemLog.h"

namespace {

// Xlib's handlers are process-wide; the host talks to X on the main thread only.
std::function<void()>& connectionLostHandler() {
    // Allocated and not freed, so the handler is still valid if the connection is lost while
    // static objects are being destroyed.
    static auto* handler = new std::function<void()>();
    return *handler;
}
// Counts the succeeds() calls in progress; above 0, a protocol error sets trappedError instead of
// being logged.
int trapDepth = 0;
bool trappedError = false;
bool connectionLost = false;

// Returning is what keeps the process alive, as Xlib's default handler would exit. The value
// returned is ignored.
int onProtocolError(Display* display, XErrorEvent* event) {
    if (trapDepth > 0) {
        trappedError = true;
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    foundation::NSLog("orvex-saver: X error %@ (request %@, resource %@)",
                      {text, std::to_string(static_cast<int>(event->request_code)),
                       std::to_string(static_cast<unsigned long>(event->resourceid))});
    return 0;
}

int onConnectionLost(Display*) {
    if (connectionLost) _exit(1);  // a second loss while the handler runs
    // Set before the handler runs, so that its code sees isLost() and sends nothing more.
    connectionLost = true;
    foundation::NSLog("orvex-saver: lost the connection to the X server");
    if (auto& handler = connectionLostHandler()) handler();
    // Reached when the handler returns or none is set. It skips exit handlers and static
    // destructors, which might still use the dead connection.
    _exit(1);
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::open(const std::string& name, std::string& error) {
    XSetErrorHandler(onProtocolError);
    XSetIOErrorHandler(onConnectionLost);
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) {
        const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
        error =
            std::string("cannot open the X display ") + (shown && *shown ? shown : "(DISPLAY is not set)");
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(display));
}

void X11Connection::setConnectionLostHandler(std::function<void()> handler) {
    connectionLostHandler() = std::move(handler);
}

bool X11Connection::isLost() {
    return connectionLost;
}

X11Connection::~X11Connection() {
    // Closing a display talks to the server, so a lost one is left as it is.
    if (!connectionLost) XCloseDisplay(display_);
}

int X11Connection::fileDescriptor() const {
    return ConnectionNumber(display_);
}

int X11Connection::screen() const {
    return DefaultScreen(display_);
}

X11Connection::XID X11Connection::rootWindow() const {
    return RootWindow(display_, DefaultScreen(display_));
}

void X11Connection::flush() {
    XFlush(display_);
}

bool X11Connection::succeeds(const std::function<void()>& requests) {
    // Settles earlier requests before the trap is set, so their errors are logged as usual and not
    // blamed on `requests`.
    XSync(display_, False);
    ++trapDepth;
    // Calls may nest. The enclosing call's result is set aside and put back afterwards, so a
    // refusal in the inner call makes that one return false without failing the outer one.
    const bool outer = trappedError;
    trappedError = false;
    requests();
    // Errors arrive asynchronously; this waits until the server has handled the requests, while
    // the trap still catches them.
    XSync(display_, False);
    const bool failed = trappedError;
    trappedError = outer;
    --trapDepth;
    return !failed;
}
