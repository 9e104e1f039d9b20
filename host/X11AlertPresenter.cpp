#include "X11AlertPresenter.h"

#include <cairo.h>

#include <algorithm>

#include "ViewControls.h"
#include "X11EventTranslator.h"
#include "appkit/NSAlert.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
// Last: Xlib's macros would rename what the platform headers declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

namespace {

// The values of Region::kind: a button is pressed by its index, while a control is focused through
// the region's control pointer.
constexpr X11Connection::XID kButtonRegion = 0, kControlRegion = 1;

// An X key as the platform's key event: its virtual key code and its text.
std::shared_ptr<appkit::NSEvent> keyEvent(XKeyEvent key) {
    // XLookupString does not terminate the text, so the returned length goes along to the
    // conversion.
    char text[32];
    KeySym symbol = 0;
    const int length = XLookupString(&key, text, sizeof text, &symbol, nullptr);
    // Keys without a case below keep this code and are told apart by their text alone.
    std::uint16_t code = appkit::kVK_None;
    switch (symbol) {
        case XK_Return:
        case XK_KP_Enter:
            code = appkit::kVK_Return;
            break;
        case XK_Escape:
            code = appkit::kVK_Escape;
            break;
        case XK_Tab:
        // Shift+Tab commonly arrives as this separate symbol. It gets the same key code as Tab,
        // and the Shift state travels in the modifier flags.
        case XK_ISO_Left_Tab:
            code = appkit::kVK_Tab;
            break;
        case XK_BackSpace:
            code = appkit::kVK_Delete;
            break;
        case XK_space:
            code = appkit::kVK_Space;
            break;
        case XK_Up:
            code = appkit::kVK_UpArrow;
            break;
        case XK_Down:
            code = appkit::kVK_DownArrow;
            break;
        case XK_Left:
            code = appkit::kVK_LeftArrow;
            break;
        case XK_Right:
            code = appkit::kVK_RightArrow;
            break;
        default:
            break;
    }
    // X counts time in milliseconds, the event in seconds: 2500 becomes 2.5.
    return appkit::NSEvent::keyEventWithType(appkit::NSEventType::KeyDown, appkit::NSPoint{},
                                             X11EventTranslator::modifierFlags(key.state), key.time / 1000.0,
                                             X11EventTranslator::latin1ToUTF8(text, length), code);
}

}  // namespace

// The result must be owned by a shared_ptr, since presentAlert() and drainEvents() take weak and
// shared references to the object itself.
std::shared_ptr<X11AlertPresenter> X11AlertPresenter::open(const std::string& display,
                                                           X11Connection::XID owner, std::string& error) {
    auto connection = X11Connection::open(display, error);
    if (!connection) return nullptr;
    return std::make_shared<X11AlertPresenter>(connection, owner);
}

X11AlertPresenter::X11AlertPresenter(std::shared_ptr<X11Connection> connection, X11Connection::XID owner)
    : connection_(std::move(connection)), owner_(owner) {
    deleteWindowAtom_ = XInternAtom(connection_->display(), "WM_DELETE_WINDOW", False);
}

X11AlertPresenter::~X11AlertPresenter() {
    // Runs while connection_ is still held, so the window and the run loop source go before the
    // display can be closed.
    close();
}

void X11AlertPresenter::presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) {
    if (alert_ || X11Connection::isLost()) {
        // One alert window at a time: a second alert while one is up cannot be answered here.
        alert->stopModalWithCode(appkit::NSModalResponseAbort);
        return;
    }
    alert_ = alert;
    layout_ = measure();
    Display* display = connection_->display();
    const int screen = connection_->screen();
    window_ = XCreateSimpleWindow(display, connection_->rootWindow(), 100, 100,
                                  static_cast<unsigned>(layout_.width), static_cast<unsigned>(layout_.height),
                                  0, BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window_, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    Atom deleteWindow = deleteWindowAtom_;
    XSetWMProtocols(display, window_, &deleteWindow, 1);
    if (owner_) XSetTransientForHint(display, window_, owner_);
    XStoreName(display, window_, alert->messageText().c_str());
    XMapRaised(display, window_);
    // Made and mapped on the server before anything else looks at it.
    XSync(display, False);
    std::weak_ptr<X11AlertPresenter> weak = weak_from_this();
    source_ = foundation::NSRunLoop::mainRunLoop().addSource(connection_->fileDescriptor(), [weak] {
        if (auto self = weak.lock()) self->drainEvents();
    });
    // Events that came in while the window was made.
    foundation::NSRunLoop::mainRunLoop().enqueue([weak] {
        if (auto self = weak.lock()) self->drainEvents();
    });
}

void X11AlertPresenter::alertDidEnd(const std::shared_ptr<appkit::NSAlert>& alert) {
    // An alert refused while another was up is not alert_, so its end leaves the shown window
    // alone.
    if (alert == alert_) close();
}

// May run repeatedly, from alertDidEnd() and again from the destructor: the zeroed source_ and
// window_ make a second run do nothing. After a lost connection the window is just forgotten, as
// no request may be sent.
void X11AlertPresenter::close() {
    if (source_) foundation::NSRunLoop::mainRunLoop().removeSource(source_);
    source_ = 0;
    if (window_ && !X11Connection::isLost()) {
        XDestroyWindow(connection_->display(), window_);
        connection_->flush();
    }
    window_ = 0;
    alert_.reset();
    regions_.clear();
}

void X11AlertPresenter::drainEvents() {
    Display* display = connection_->display();
    // Handling an event can end the alert and release the presenter's other owners; this reference
    // keeps the object alive until the loop is done.
    auto self = shared_from_this();
    // Empties the queue completely, since events left in it would not wake the run loop again. The
    // loss check is repeated because it guards the next Xlib call.
    while (!X11Connection::isLost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Once an event has closed the alert, those still queued for its window are dropped here.
        if (alert_ && event.xany.window == window_) handle(event);
    }
}

void X11AlertPresenter::handle(const XEvent& event) {
    // A copy, because close() resets alert_ and may be reached from the calls below.
    auto alert = alert_;
    switch (event.type) {
        case Expose:
            // The server reports an exposed area as a series of rectangles counting down to 0; one
            // full redraw at the last suffices.
            if (event.xexpose.count == 0) draw();
            return;
        case ClientMessage:
            if (static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindowAtom_)
                alert->stopModalWithCode(appkit::NSModalResponseAbort);
            return;
        case KeyPress: {
            auto key = keyEvent(event.xkey);
            auto popup = std::dynamic_pointer_cast<appkit::NSPopUpButton>(alert->window()->firstResponder());
            // On a focused pop-up button the vertical arrows change the selection here; other
            // keys, and arrows with another responder, go to the alert.
            if (popup && (key->keyCode() == appkit::kVK_UpArrow || key->keyCode() == appkit::kVK_DownArrow)) {
                const long items = popup->numberOfItems();
                const long step = key->keyCode() == appkit::kVK_DownArrow ? 1 : -1;
                // Keeps the choice within the list without wrapping: with three items, Down at
                // index 2 gives 3, clamped to 2, and Up at index 0 gives -1, clamped to 0. The
                // check for items matters because clamping to an upper bound of -1 would be
                // undefined.
                if (items > 0)
                    popup->chooseItemAtIndex(std::clamp(popup->indexOfSelectedItem() + step, 0L, items - 1));
            } else {
                alert->handleKeyEvent(*key);
            }
            break;
        }
        case ButtonPress:
            for (const auto& r : regions_) {
                // The left and top edges belong to the region, the right and bottom ones do not: a
                // button at x 364 with width 80 takes clicks from 364 to 443.
                if (event.xbutton.x < r.x || event.xbutton.y < r.y || event.xbutton.x >= r.x + r.width ||
                    event.xbutton.y >= r.y + r.height)
                    continue;
                if (r.kind == kButtonRegion) {
                    alert->pressButtonAtIndex(r.index);
                } else {
                    alert->window()->makeFirstResponder(r.control);
                }
                // Leaving the loop at once is required, not just quicker: a pressed button can end
                // the alert, and close() clears the regions being walked.
                break;
            }
            break;
        default:
            return;
    }
    // The key or click may have ended the alert, so it is drawn again just while it is still
    // running.
    if (alert_ && alert_->isRunning()) draw();
}

void X11AlertPresenter::draw() {
    if (!window_ || !alert_) return;
    Display* display = connection_->display();
    cairo_surface_t* surface = cairo_xlib_surface_create(
        display, window_, DefaultVisual(display, connection_->screen()), layout_.width, layout_.height);
    cairo_t* cr = cairo_create(surface);
    layOut(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    connection_->flush();
}

X11AlertLayout X11AlertPresenter::measure() const {
    // Measured before the window exists, to size it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    std::vector<std::string> titles;
    for (const auto& button : alert_->buttons()) titles.push_back(button->title());
    std::size_t controls = 0;
    for (const auto& control : controlsInViewTree(alert_->accessoryView())) {
        if (std::dynamic_pointer_cast<appkit::NSPopUpButton>(control) ||
            std::dynamic_pointer_cast<appkit::NSTextField>(control))
            ++controls;
    }
    auto layout =
        X11AlertLayout::compute(cr, alert_->messageText(), alert_->informativeText(), controls, titles);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return layout;
}

void X11AlertPresenter::layOut(cairo_t* cr) {
    regions_.clear();
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    X11AlertLayout::selectFont(cr, true);
    for (const auto& line : layout_.message) {
        cairo_move_to(cr, line.x, line.baseline);
        cairo_show_text(cr, line.text.c_str());
    }
    X11AlertLayout::selectFont(cr, false);
    for (const auto& line : layout_.informative) {
        cairo_move_to(cr, line.x, line.baseline);
        cairo_show_text(cr, line.text.c_str());
    }
    const auto controls = controlsInViewTree(alert_->accessoryView());
    auto focused = alert_->window()->firstResponder();
    std::size_t placed = 0;
    for (std::size_t i = 0; i < controls.size() && placed < layout_.controls.size(); ++i) {
        std::string text;
        bool placeholder = false;
        if (auto popup = std::dynamic_pointer_cast<appkit::NSPopUpButton>(controls[i])) {
            text = popup->titleOfSelectedItem() + "  \u25BE";
        } else if (auto field = std::dynamic_pointer_cast<appkit::NSTextField>(controls[i])) {
            text = field->stringValue();
            placeholder = text.empty();
            if (placeholder) text = field->placeholderString();
        } else {
            continue;
        }
        const auto& box = layout_.controls[placed++];
        cairo_save(cr);
        cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, box.width, box.height);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, controls[i] == focused ? 0.2 : 0.6, controls[i] == focused ? 0.4 : 0.6,
                             controls[i] == focused ? 0.9 : 0.6);
        cairo_set_line_width(cr, controls[i] == focused ? 2 : 1);
        cairo_stroke_preserve(cr);
        // A long value stays inside its field.
        cairo_clip(cr);
        cairo_set_source_rgb(cr, placeholder ? 0.6 : 0, placeholder ? 0.6 : 0, placeholder ? 0.6 : 0);
        cairo_move_to(cr, box.x + 6, box.y + 17);
        cairo_show_text(cr, text.c_str());
        cairo_restore(cr);
        regions_.push_back({kControlRegion, i, box.x, box.y, box.width, box.height, controls[i]});
    }
    for (std::size_t i = 0; i < alert_->buttons().size() && i < layout_.buttons.size(); ++i) {
        const auto& button = alert_->buttons()[i];
        const auto& box = layout_.buttons[i];
        cairo_text_extents_t extents;
        cairo_text_extents(cr, button->title().c_str(), &extents);
        const bool isDefault = button->keyEquivalent() == "\r";
        cairo_save(cr);
        cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, box.width, box.height);
        cairo_set_source_rgb(cr, isDefault ? 0.2 : 1, isDefault ? 0.45 : 1, isDefault ? 0.9 : 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, 1);
        cairo_stroke_preserve(cr);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, isDefault ? 1 : 0, isDefault ? 1 : 0, isDefault ? 1 : 0);
        cairo_move_to(cr, box.x + std::max(6.0, (box.width - extents.x_advance) / 2), box.y + 18);
        cairo_show_text(cr, button->title().c_str());
        cairo_restore(cr);
        regions_.push_back({kButtonRegion, i, box.x, box.y, box.width, box.height, nullptr});
    }
}
