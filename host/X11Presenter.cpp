/*
 * Draws the latest frame into an area of an X window through a Cairo surface. The three factories
 * differ in who owns the window and whether the area follows its size; makeWindow() asks for its
 * events at creation, while adoptWindow() and adoptArea() check the window first and then call
 * selectInput(). present() swaps in a new frame and repaint() reuses the kept one, both through
 * draw(), which creates the surface on first use.
 */
#include "X11Presenter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace {

constexpr long kInputEvents = KeyPressMask | KeyReleaseMask | PointerMotionMask;
constexpr long kButtonEvents = ButtonPressMask | ButtonReleaseMask;
constexpr long kWindowEvents = ExposureMask | StructureNotifyMask;

void setFullScreen(Display* display, Window window) {
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Xlib reads format 32 data as an array of long, which an Atom matches in size. Window
    // managers look at this property when the window is mapped, so it must be set before
    // XMapRaised().
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&fullScreen), 1);
}

void nameWindow(Display* display, Window window) {
    XStoreName(display, window, "Orvex");
    XClassHint hint;
    char name[] = "orvex-saver", className[] = "Orvex";
    hint.res_name = name;
    hint.res_class = className;
    XSetClassHint(display, window, &hint);
    // Without this protocol, a window manager closes the window by cutting the client's connection
    // instead of sending a message.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
}

}  // namespace

X11Presenter::X11Presenter(std::shared_ptr<X11Connection> connection, XID window, bool owns,
                           bool followsWindow, X11Rect area)
    : connection_(std::move(connection)),
      window_(window),
      ownsWindow_(owns),
      followsWindow_(followsWindow),
      area_(area) {}

X11Presenter::~X11Presenter() {
    // The surfaces go before the window that target_ draws into. Destroying drops one reference,
    // so a frame held elsewhere lives on.
    if (target_) cairo_surface_destroy(target_);
    if (lastFrame_) cairo_surface_destroy(lastFrame_);
    if (X11Connection::isLost()) return;
    if (ownsWindow_) XDestroyWindow(connection_->display(), window_);
    connection_->flush();
}

std::unique_ptr<X11Presenter> X11Presenter::makeWindow(std::shared_ptr<X11Connection> connection,
                                                       const X11Monitor& monitor,
                                                       std::optional<std::pair<int, int>> size,
                                                       std::string& error) {
    Display* display = connection->display();
    const int screen = connection->screen();
    const int width = size ? size->first : monitor.width, height = size ? size->second : monitor.height;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = kWindowEvents | kInputEvents | kButtonEvents;
    Window window =
        XCreateWindow(display, connection->rootWindow(), monitor.x, monitor.y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    if (!window) {
        error = "cannot create a window on " + monitor.name;
        return nullptr;
    }
    nameWindow(display, window);
    XSizeHints hints{};
    // Marks position and size as the user's choice, which asks the window manager to leave the
    // window on this monitor.
    hints.flags = USPosition | USSize;
    hints.x = monitor.x;
    hints.y = monitor.y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display, window, &hints);
    if (!size) setFullScreen(display, window);
    XMapRaised(display, window);
    auto presenter = std::unique_ptr<X11Presenter>(
        new X11Presenter(std::move(connection), window, true, false, X11Rect{0, 0, width, height}));
    presenter->windowSize_ = X11Rect{0, 0, width, height};
    presenter->rootOrigin_ = {monitor.x, monitor.y};
    return presenter;
}

bool X11Presenter::describeWindow(X11Connection& connection, XID window, X11Rect& size, std::string& error) {
    XWindowAttributes attributes{};
    Status status = 0;
    // The id may name no window, which X reports as an error besides the zero status, so both are
    // checked.
    if (!connection.succeeds(
            [&] { status = XGetWindowAttributes(connection.display(), window, &attributes); }) ||
        !status) {
        error = "there is no window " + std::to_string(window);
        return false;
    }
    if (attributes.c_class != InputOutput) {
        error = "the window " + std::to_string(window) + " cannot be drawn into";
        return false;
    }
    size = X11Rect{0, 0, attributes.width, attributes.height};
    return true;
}

std::unique_ptr<X11Presenter> X11Presenter::adoptWindow(std::shared_ptr<X11Connection> connection, XID window,
                                                        std::string& error) {
    X11Rect size;
    if (!describeWindow(*connection, window, size, error)) return nullptr;
    auto presenter =
        std::unique_ptr<X11Presenter>(new X11Presenter(std::move(connection), window, false, true, size));
    presenter->windowSize_ = size;
    presenter->selectInput();
    return presenter;
}

std::unique_ptr<X11Presenter> X11Presenter::adoptArea(std::shared_ptr<X11Connection> connection, XID window,
                                                      X11Rect area, std::string& error) {
    X11Rect size;
    if (!describeWindow(*connection, window, size, error)) return nullptr;
    // Neither owned nor followed: the destructor leaves the window alone, and the area stays as
    // given when the window changes size.
    auto presenter =
        std::unique_ptr<X11Presenter>(new X11Presenter(std::move(connection), window, false, false, area));
    presenter->windowSize_ = size;
    presenter->selectInput();
    return presenter;
}

void X11Presenter::selectInput() {
    Display* display = connection_->display();
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(display, window_, connection_->rootWindow(), area_.x, area_.y, &rootX, &rootY,
                          &child);
    rootOrigin_ = {rootX, rootY};
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window_, &attributes);
    // XSelectInput replaces this client's mask, so what it already selected is carried over;
    // another presenter may share the root window.
    const long wanted = attributes.your_event_mask | kWindowEvents | kInputEvents;
    // Sent without the buttons first: a refused request changes nothing, so this mask stays in
    // force if the next one fails.
    XSelectInput(display, window_, wanted);
    // Only one client may take a window's button presses; the window's owner may have them already.
    connection_->succeeds([&] { XSelectInput(display, window_, wanted | kButtonEvents); });
}

void X11Presenter::windowResized(int width, int height) {
    // ConfigureNotify also comes when a window just moves.
    if (width == windowSize_.width && height == windowSize_.height) return;
    windowSize_ = X11Rect{0, 0, width, height};
    if (followsWindow_) area_ = windowSize_;
    // Cairo does not learn of the new size by itself and would clip to the old one; with no
    // surface yet, draw() asks for the current size.
    if (target_) cairo_xlib_surface_set_size(target_, width, height);
}

void X11Presenter::present(_cairo_surface* frame) {
    if (!frame) return;
    // Taken before the old frame is released, as both may be the same surface.
    cairo_surface_reference(frame);
    if (lastFrame_) cairo_surface_destroy(lastFrame_);
    lastFrame_ = frame;
    draw();
    ++presented_;
}

void X11Presenter::repaint() {
    if (lastFrame_) draw();
}

void X11Presenter::draw() {
    if (X11Connection::isLost()) return;
    Display* display = connection_->display();
    if (!target_) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window_, &attributes)) return;
        target_ = cairo_xlib_surface_create(display, window_, attributes.visual, attributes.width,
                                            attributes.height);
    }
    const int frameWidth = cairo_image_surface_get_width(lastFrame_);
    const int frameHeight = cairo_image_surface_get_height(lastFrame_);
    // An empty frame would divide by zero, and an empty area would give a scale Cairo cannot
    // invert. A surface that is not an image reports 0 and ends here too.
    if (frameWidth <= 0 || frameHeight <= 0 || area_.width <= 0 || area_.height <= 0) return;
    cairo_t* cr = cairo_create(target_);
    // Comes before the scale, so the offset stays in window pixels.
    cairo_translate(cr, area_.x, area_.y);
    // A 960 x 540 frame in a 1920 x 1080 area is scaled by 2 both ways, so the rectangle below, in
    // frame units, fills the area.
    if (frameWidth != area_.width || frameHeight != area_.height) {
        cairo_scale(cr, static_cast<double>(area_.width) / frameWidth,
                    static_cast<double>(area_.height) / frameHeight);
    }
    cairo_set_source_surface(cr, lastFrame_, 0, 0);
    // Scaled edges take the frame's own edge pixels, not the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Replaces the pixels, so transparent parts of the frame do not let the previous one show
    // through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The frame's rectangle is the area: nothing outside it is touched.
    cairo_rectangle(cr, 0, 0, frameWidth, frameHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo's pending drawing goes first, then Xlib's buffer; the other way round, the last
    // drawing could be left waiting in the buffer.
    cairo_surface_flush(target_);
    connection_->flush();
}
