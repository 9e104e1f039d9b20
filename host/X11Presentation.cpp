/*
 * Connects an X server to the host's windows in both directions. open() reads the monitors, builds
 * the screens and then the places; attach() ties a window to a place, and start() puts the
 * connection on the run loop. Frames go from the window's display observer through
 * frameDisplayed(), which limits the rate, to present(); events go from drainEvents() through
 * handle() to the window. places_ and slots_ grow together in addPlace(), so an index means the
 * same place in both.
 */
#include "X11Presentation.h"

#include <cmath>

#include "InputDump.h"
#include "X11DisplayRegistry.h"
#include "X11EventTranslator.h"
#include "X11InputState.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSEvent.h"
#include "appkit/NSImage.h"
#include "appkit/NSScreen.h"
#include "appkit/NSWindow.h"
#include "foundation/SystemLog.h"
// Last: Xlib's macros (Bool, None, Status...) would rename what the platform headers declare.
#include <X11/Xlib.h>

namespace {

constexpr double kDefaultFrameRate = 60.0;

// Root coordinates (origin top left of the root window) to the platform's global ones (origin bottom
// left of the primary screen).
appkit::NSRect globalFrame(const X11Monitor& primary, int x, int y, int width, int height) {
    // A 1280 x 1024 monitor at (1920, 0) beside a 1920 x 1080 primary at (0, 0) gets x = 1920 and
    // y = 1080 - 1024 = 56, its bottom edge measured up from the primary's.
    return appkit::NSMakeRect(x - primary.x, (primary.y + primary.height) - (y + height), width, height);
}

std::shared_ptr<appkit::NSScreen> makeScreen(const X11Monitor& monitor, const X11Monitor& primary) {
    foundation::Value::Dictionary description{
        {"NSDeviceSize", foundation::Value::Dictionary{{"width", monitor.width}, {"height", monitor.height}}},
        {"NSScreenNumber", foundation::Value(monitor.displayNumber)}};
    return std::make_shared<appkit::NSScreen>(
        globalFrame(primary, monitor.x, monitor.y, monitor.width, monitor.height),
        foundation::Value(description));
}

double compositionFrameRate(const appkit::NSWindow& window) {
    auto composition = InputDump::findCompositionView(window.contentView());
    const double rate = composition ? composition->maxRenderingFrameRate() : 0;
    // frameDisplayed() divides by this rate, so zero, negative, infinite or NaN values give way to
    // the default.
    return std::isfinite(rate) && rate > 0 ? rate : kDefaultFrameRate;
}

}  // namespace

X11Presentation::~X11Presentation() {
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    for (auto& slot : slots_) {
        // The timer captures `this` and would call into a destroyed object; a token of 0 means
        // none is set.
        if (slot.pending) loop.cancel(slot.pending);
    }
}

std::unique_ptr<X11Presentation> X11Presentation::open(const Request& request, std::string& error) {
    auto connection = X11Connection::open(request.display, error);
    if (!connection) return nullptr;
    auto presentation = std::unique_ptr<X11Presentation>(new X11Presentation(connection));
    presentation->deleteWindowAtom_ = XInternAtom(connection->display(), "WM_DELETE_WINDOW", False);
    const auto monitors = X11ScreenList::monitors(*connection);
    X11DisplayRegistry::publish(*connection, monitors);
    appkit::NSEvent::setInputState(std::make_shared<X11InputState>(connection, monitors.front()));
    // screens_ must be complete and in monitor order before makePlaces(), because addPlace() looks
    // screens up by monitor index.
    for (const auto& monitor : monitors)
        presentation->screens_.push_back(makeScreen(monitor, monitors.front()));
    if (!presentation->makePlaces(request, monitors, error)) return nullptr;
    // Xlib buffers requests; without a flush, new windows could stay unmapped until something else
    // sends the buffer.
    connection->flush();
    return presentation;
}

bool X11Presentation::makePlaces(const Request& request, const std::vector<X11Monitor>& monitors,
                                 std::string& error) {
    switch (request.target) {
        case Target::OwnWindows:
            for (const auto& monitor : monitors) {
                auto presenter = X11Presenter::makeWindow(connection_, monitor, request.size, error);
                // A failure on a later monitor leaves the earlier places in the object; open()
                // then drops it, and their presenters destroy their windows.
                if (!presenter) return false;
                addPlace(std::move(presenter), monitor, monitors);
            }
            return true;
        case Target::Window: {
            auto presenter = X11Presenter::adoptWindow(connection_, request.window, error);
            if (!presenter) return false;
            const auto [x, y] = presenter->rootOrigin();
            // The window belongs to the monitor under its centre: at (1800, 100) and 400 x 300 in
            // size, the centre is (2000, 250), which lies on a monitor starting at x = 1920.
            const X11Monitor* monitor = X11ScreenList::monitorAt(monitors, x + presenter->area().width / 2,
                                                                 y + presenter->area().height / 2);
            addPlace(std::move(presenter), *monitor, monitors);
            return true;
        }
        case Target::Root:
            for (const auto& monitor : monitors) {
                auto presenter = X11Presenter::adoptArea(
                    connection_, connection_->rootWindow(),
                    X11Rect{monitor.x, monitor.y, monitor.width, monitor.height}, error);
                if (!presenter) return false;
                addPlace(std::move(presenter), monitor, monitors);
            }
            return true;
    }
    return false;
}

void X11Presentation::addPlace(std::unique_ptr<X11Presenter> presenter, const X11Monitor& monitor,
                               const std::vector<X11Monitor>& monitors) {
    const auto [x, y] = presenter->rootOrigin();
    const X11Rect area = presenter->area();
    // Monitors are told apart by address, so `monitor` must be an element of `monitors`, not a
    // copy.
    std::size_t index = 0;
    while (index + 1 < monitors.size() && &monitors[index] != &monitor) ++index;
    places_.push_back({screens_[index], globalFrame(monitors.front(), x, y, area.width, area.height)});
    // A last present this far in the past makes the first frame due at once.
    slots_.push_back(Slot{std::move(presenter), {}, -1e300, 0});
}

void X11Presentation::attach(std::size_t index, const std::shared_ptr<appkit::NSWindow>& window) {
    if (index >= slots_.size()) return;
    slots_[index].window = window;
    window->setDisplayObserver([this, index] { frameDisplayed(index); });
}

std::uint64_t X11Presentation::presentedCount(std::size_t index) const {
    return index < slots_.size() ? slots_[index].presenter->presentedCount() : 0;
}

void X11Presentation::frameDisplayed(std::size_t index) {
    Slot& slot = slots_[index];
    auto window = slot.window.lock();
    // A timer already set will take the window's content as it is when it fires, so draws in
    // between merge into one present.
    if (!window || slot.pending) return;
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    // No faster than the composition renders, however often the window draws.
    const double due = slot.lastPresent + 1.0 / compositionFrameRate(*window);
    const double now = loop.now();
    if (now >= due) {
        present(index);
        return;
    }
    // At 60 frames a second, a draw 5 ms after the last present waits about 11.7 ms more.
    slot.pending = loop.schedule(due - now, [this, index] {
        slots_[index].pending = 0;
        present(index);
    });
}

void X11Presentation::present(std::size_t index) {
    Slot& slot = slots_[index];
    auto window = slot.window.lock();
    auto image = window && !X11Connection::isLost() ? window->snapshot() : nullptr;
    if (!image) return;
    auto representations = image->representations();
    auto bitmap = representations.empty()
                      ? nullptr
                      : std::dynamic_pointer_cast<appkit::NSBitmapImageRep>(representations.front());
    if (!bitmap) return;
    slot.lastPresent = foundation::NSRunLoop::mainRunLoop().now();
    slot.presenter->present(bitmap->cairoSurface());
    // Replies read while drawing may have brought events along; the socket will not announce them.
    if (XEventsQueued(connection_->display(), QueuedAlready) > 0 && !drainScheduled_) {
        // One queued drain is enough, as it empties the queue; running it from the loop keeps
        // event handlers out of the drawing call.
        drainScheduled_ = true;
        foundation::NSRunLoop::mainRunLoop().enqueue([this] {
            drainScheduled_ = false;
            drainEvents();
        });
    }
}

X11Connection::XID X11Presentation::windowAt(std::size_t index) const {
    return index < slots_.size() && slots_[index].presenter ? slots_[index].presenter->window() : 0;
}

void X11Presentation::start(foundation::NSRunLoop& loop, std::function<void()> onEnd) {
    onEnd_ = std::move(onEnd);
    loop.addSource(connection_->fileDescriptor(), [this] { drainEvents(); });
    // What arrived while the windows were made, on the loop's first turn (a stop before run() is lost).
    loop.enqueue([this] { drainEvents(); });
}

void X11Presentation::drainEvents() {
    Display* display = connection_->display();
    // XNextEvent blocks on an empty queue, hence the test; XPending also reads what the socket
    // holds. The loop must run dry, since events left in Xlib's queue do not make the socket
    // readable again.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

void X11Presentation::resize(Slot& slot, int width, int height) {
    // The view keeps the size it was made with; its frames are scaled to the window's new size.
    slot.presenter->windowResized(width, height);
    slot.presenter->repaint();
}

void X11Presentation::handle(const XEvent& event) {
    const Window target = event.xany.window;
    switch (event.type) {
        case Expose:
            // More Expose events of the same series follow while count is not 0; a repaint covers
            // the whole area, so the last one is enough.
            if (event.xexpose.count != 0) return;
            for (auto& slot : slots_) {
                if (slot.presenter->window() == target) slot.presenter->repaint();
            }
            return;
        case ConfigureNotify:
            for (auto& slot : slots_) {
                if (slot.presenter->window() == event.xconfigure.window) {
                    resize(slot, event.xconfigure.width, event.xconfigure.height);
                }
            }
            return;
        case DestroyNotify:
            for (auto& slot : slots_) {
                if (slot.presenter->window() == event.xdestroywindow.window) {
                    foundation::NSLog("orvex-saver: the window %@ is gone", {std::to_string(target)});
                    if (onEnd_) onEnd_();
                    // Slots on the root window share one X window; stopping at the first match
                    // runs onEnd_ once for them.
                    return;
                }
            }
            return;
        case ClientMessage:
            // The window manager's close request carries the atom in its first long. Nothing is
            // destroyed here; onEnd_ decides what follows.
            if (static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindowAtom_ && onEnd_) onEnd_();
            return;
        default:
            break;
    }
    for (auto& slot : slots_) {
        auto window = slot.window.lock();
        if (!window || slot.presenter->window() != target) continue;
        // On a shared root window, translate() returns null for areas the position is not in, so
        // the event goes to the slot under the pointer. The location is scaled to the attached
        // window's size, not the X window's.
        if (auto translated =
                X11EventTranslator::translate(event, slot.presenter->area(), window->frame().size)) {
            window->sendEvent(*translated);
            return;
        }
    }
}
