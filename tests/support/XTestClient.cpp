/*
 * Gives tests an X connection of their own to make windows, lay out RandR monitors and read pixels
 * back. The methods that change the server's state end with XSync, so the server has handled their
 * requests, and errors have been reported, before they return. The constructor installs
 * reportError() for the whole process, so it serves other Xlib connections too.
 */
#include "support/XTestClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

namespace orvex::test {

namespace {

// Xlib's default handler ends the process, which would leave the test's X server running: a refused
// request is reported and the test goes on to fail on what it then sees.
int reportError(Display* display, XErrorEvent* event) {
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error in the test's own request %d: %s\n", event->request_code, text);
    // Xlib ignores this value; returning at all is what lets the process go on.
    return 0;
}

}  // namespace

XTestClient::XTestClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(reportError);
}

XTestClient::~XTestClient() {
    if (display_) XCloseDisplay(display_);
}

XTestClient::XID XTestClient::root() const {
    return DefaultRootWindow(display_);
}

XTestClient::XID XTestClient::createWindow(int x, int y, int width, int height) {
    const int screen = DefaultScreen(display_);
    Window window = XCreateSimpleWindow(display_, root(), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                        BlackPixel(display_, screen));
    XMapWindow(display_, window);
    // Xlib queues requests; the sync sends them and waits, so code on another connection can then
    // find the window.
    XSync(display_, False);
    return window;
}

void XTestClient::destroyWindow(XID window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void XTestClient::setMonitors(const std::vector<Monitor>& monitors) {
    Window rootWindow = root();
    int count = 0;
    if (XRRMonitorInfo* old = XRRGetMonitors(display_, rootWindow, False, &count)) {
        // The server's own monitors (one per output) go by themselves once another takes their output.
        for (int i = 0; i < count; ++i) {
            // Monitors left by an earlier call go first, so layouts replace each other rather than
            // add up.
            if (!old[i].automatic) XRRDeleteMonitor(display_, rootWindow, old[i].name);
        }
        XRRFreeMonitors(old);
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, rootWindow);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // Only the first monitor takes an output, the server's first one; the others are set with
        // none.
        const bool first = i == 0 && resources && resources->noutput > 0;
        XRRMonitorInfo* info = XRRAllocateMonitor(display_, first ? 1 : 0);
        info->name = XInternAtom(display_, monitors[i].name.c_str(), False);
        info->primary = i == 0;
        info->automatic = False;
        info->x = monitors[i].x;
        info->y = monitors[i].y;
        info->width = monitors[i].width;
        info->height = monitors[i].height;
        // Physical size is in millimetres, at 4 pixels each (about 102 dpi): 1920 pixels give 480
        // mm.
        info->mwidth = monitors[i].width / 4;
        info->mheight = monitors[i].height / 4;
        // Room for an output was allocated only when `first` holds, so the write must stay under
        // the same condition.
        if (first) info->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display_, rootWindow, info);
        XRRFreeMonitors(info);
    }
    if (resources) XRRFreeScreenResources(resources);
    XSync(display_, False);
}

std::vector<std::uint32_t> XTestClient::capture(XID window, int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // The size is already set at this point, so a failed capture shows only in the empty vector.
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    // Rows run from the top, so pixel (x, y) lands at y * width + x: in a 640-wide window, (3, 2)
    // is entry 1283. The mask keeps the low 24 bits.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return pixels;
}

void XTestClient::sync() {
    XSync(display_, False);
}

void XTestClient::waitForRequestsOf(_XDisplay* display) {
    // Syncs the connection passed in, not display_: requests queued on one connection aren't
    // flushed by syncing another.
    XSync(display, False);
}

}  // namespace orvex::test
