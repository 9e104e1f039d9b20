/*
 * Shows alerts on an X server started for the test and looks at them through a second client: the
 * owner hint, the keys taken and the window's size. runModal does not return while the alert is
 * up, so each test first queues on the main queue what is to happen meanwhile, and the modal loop
 * runs it. The presenter and the main run loop are shared by the process, and each test resets
 * both at its end.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "X11AlertPresenter.h"
#include "appkit/NSAlert.h"
#include "appkit/NSButton.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSRunLoop.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"
// Last: Xlib's macros would rename what the platform headers declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using orvex::test::XTestClient;
using orvex::test::XvfbServer;

// A key as the person presses it in the alert's window.
void pressKey(XTestClient& client, unsigned long window, KeySym symbol) {
    // All other fields stay zero, among them the state of the modifier keys, so the letters arrive
    // in lower case.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = client.display();
    event.xkey.window = window;
    event.xkey.root = client.root();
    // X events carry key codes, not symbols; the code is looked up in the server's own keyboard
    // map.
    event.xkey.keycode = XKeysymToKeycode(client.display(), symbol);
    event.xkey.same_screen = True;
    // Sent straight to the window, so it need not have the keyboard focus, for which this server
    // may have no window manager.
    XSendEvent(client.display(), window, True, KeyPressMask, &event);
    client.sync();
}

TEST(X11AlertPresenter, ShowsTheAlertAsATransientWindowAndTakesItsKeys) {
    XvfbServer server("800x600x24");
    ASSERT_TRUE(server.started()) << server.error();
    XTestClient client(server.display());
    ASSERT_TRUE(client.connected());
    const auto owner = client.createWindow(0, 0, 400, 300);
    std::string error;
    auto presenter = X11AlertPresenter::open(server.display(), owner, error);
    ASSERT_TRUE(presenter) << error;
    appkit::NSAlert::setPresenter(presenter);

    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setMessageText("Name the screen");
    alert->addButtonWithTitle("OK");
    alert->addButtonWithTitle("Cancel");
    auto accessory = std::make_shared<appkit::NSView>(appkit::NSMakeRect(0, 0, 220, 30));
    auto field = std::make_shared<appkit::NSTextField>(appkit::NSMakeRect(10, 0, 200, 24));
    field->setEditable(true);
    accessory->addSubview(field);
    alert->setAccessoryView(accessory);
    // Typed keys go to the first responder. This makes it the field, with no click needed before
    // the letters.
    alert->window()->setInitialFirstResponder(field);

    // Filled in by the queued block through references and read after runModal, which has run the
    // block by then.
    unsigned long shownWindow = 0;
    Window transientFor = 0;
    dispatch::DispatchQueue::main().async([&] {
        shownWindow = presenter->window();
        XGetTransientForHint(client.display(), shownWindow, &transientFor);
        pressKey(client, shownWindow, XK_a);
        pressKey(client, shownWindow, XK_b);
        // Return comes last, since it presses the first button and so ends the alert.
        pressKey(client, shownWindow, XK_Return);
    });
    // A bound, so a lost key cannot hang the test.
    dispatch::DispatchQueue::main().asyncAfter(
        10, [&] { alert->stopModalWithCode(appkit::NSModalResponseStop); });
    EXPECT_EQ(appkit::NSAlertFirstButtonReturn, alert->runModal());
    EXPECT_EQ("ab", field->stringValue());
    EXPECT_NE(0u, shownWindow);
    EXPECT_EQ(owner, transientFor);
    EXPECT_EQ(0u, presenter->window());  // taken down with the alert

    // The window is asked for inside the block, when the alert is up; before that it is 0, as just
    // checked. Escape stands for the second button, Cancel.
    dispatch::DispatchQueue::main().async([&] { pressKey(client, presenter->window(), XK_Escape); });
    EXPECT_EQ(appkit::NSAlertSecondButtonReturn, alert->runModal());
    appkit::NSAlert::setPresenter(nullptr);
    // The ten-second bound is normally still waiting here and refers to this test's locals, so the
    // loop is reset before they go.
    foundation::NSRunLoop::mainRunLoop().reset();
}

TEST(X11AlertPresenter, TheWindowIsAsLargeAsALongAlertNeeds) {
    XvfbServer server("1024x768x24");
    ASSERT_TRUE(server.started()) << server.error();
    XTestClient client(server.display());
    ASSERT_TRUE(client.connected());
    std::string error;
    // An owner of 0 means that the alert belongs to no window.
    auto presenter = X11AlertPresenter::open(server.display(), 0, error);
    ASSERT_TRUE(presenter) << error;
    appkit::NSAlert::setPresenter(presenter);

    auto alert = std::make_shared<appkit::NSAlert>();
    std::string text;
    // 47 characters 30 times, 1410 in all: far more than one line holds.
    for (int i = 0; i < 30; ++i) text += "A long informative text that needs many lines. ";
    alert->setMessageText("The composition cannot be opened");
    alert->setInformativeText(text);
    for (const char* title :
         {"OK", "Cancel", "Show in Files", "Remove from the List", "Choose Again", "Help"})
        alert->addButtonWithTitle(title);

    XWindowAttributes shown{};
    dispatch::DispatchQueue::main().async([&] {
        // Read while the window is still up; only then does the same block stop the alert. The
        // values outlive the window.
        XGetWindowAttributes(client.display(), presenter->window(), &shown);
        alert->stopModalWithCode(appkit::NSModalResponseStop);
    });
    alert->runModal();
    // The size is worked out a second time with the same layout code, on a surface of the test's
    // own and from the alert's own texts and button titles. There is no accessory view, so no
    // controls are counted. The window has to match it exactly, whatever fonts the machine has.
    const auto expected = [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        std::vector<std::string> titles;
        for (const auto& button : alert->buttons()) titles.push_back(button->title());
        auto layout = X11AlertLayout::compute(cr, alert->messageText(), alert->informativeText(), 0, titles);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return layout;
    }();
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    // Without this, two small but equal sizes would pass, and the long text would not have been
    // tested.
    EXPECT_GT(shown.height, 300);
    appkit::NSAlert::setPresenter(nullptr);
    foundation::NSRunLoop::mainRunLoop().reset();
}

}  // namespace
