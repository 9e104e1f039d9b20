/*
 * Captures parts of the screen through kq::captureImageForRect and checks single pixels, once with
 * a real X server's root window as the source and once with the frames of windows in this process.
 * Each test installs its capture service and then sets one screen, which the rectangles refer to
 * in points from the bottom left. Service and screens are shared by the whole process, so a guard
 * object empties both at the end of a test.
 */
#include <gtest/gtest.h>

#include "HeadlessScreenCapture.h"
#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "X11ScreenCapture.h"
#include "appkit/NSColor.h"
#include "appkit/NSGraphics.h"
#include "appkit/NSScreen.h"
#include "appkit/NSView.h"
#include "support/ImageFixtures.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"
// Last: its macros (None, Bool) would clash with the headers above.
#include <X11/Xlib.h>

using appkit::NSMakeRect;
using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// Being a destructor, the clean-up also runs when an ASSERT leaves the test early. It clears the
// screens too, which the tests set after making this object. Declare it after the server or window
// that the service draws on, so that the service goes first.
struct InstalledCapture {
    explicit InstalledCapture(coregraphics::CGWindowCaptureService service) {
        coregraphics::CGWindowListSetCaptureService(std::move(service));
    }
    ~InstalledCapture() {
        coregraphics::CGWindowListSetCaptureService({});
        appkit::NSScreen::setScreens({});
    }
};

TEST(X11ScreenCapture, CapturesTheRectangleAskedFor) {
    XvfbServer server("320x240x24");
    ASSERT_TRUE(server.started()) << server.error();
    XTestClient client(server.display());
    ASSERT_TRUE(client.connected());
    // A red rectangle on the black root window: root (10, 20) to (60, 60), top left origin.
    Display* display = client.display();
    XGCValues values;
    values.foreground = 0xFF0000;
    GC gc = XCreateGC(display, client.root(), GCForeground, &values);
    XFillRectangle(display, client.root(), gc, 10, 20, 50, 40);
    XFreeGC(display, gc);
    // Xlib holds requests back in a buffer, and the capture does not go through this client.
    // Without the sync it could read the root window before the rectangle is there.
    client.sync();

    std::string error;
    InstalledCapture installed(X11ScreenCapture::open(server.display(), error));
    ASSERT_TRUE(error.empty()) << error;
    appkit::NSScreen::setScreens(
        {std::make_shared<appkit::NSScreen>(NSMakeRect(0, 0, 320, 240), foundation::Value())});

    // In screen points (origin bottom left) the rectangle spans y 180 to 220.
    auto inside = kq::captureImageForRect(nullptr, NSMakeRect(10, 180, 50, 40));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->size(), NSMakeSize(50, 40));
    EXPECT_TRUE(hasQuadrants(inside, {kRed, kRed, kRed, kRed}));

    auto around = kq::captureImageForRect(nullptr, NSMakeRect(0, 170, 80, 60));
    ASSERT_NE(around, nullptr);
    auto p = around->rgbaPixels();
    ASSERT_TRUE(p);
    // The capture starts at screen point (0, 170). Pixel (12, 12) is point (12, 182) and (58, 48)
    // is (58, 218), both just inside the red. Pixel (5, 5) is (5, 175), below and left of it, and
    // (70, 30) is right of its edge at 60.
    EXPECT_EQ(pixelAt(*p, 12, 12), kRed);
    EXPECT_EQ(pixelAt(*p, 58, 48), kRed);
    EXPECT_EQ(pixelAt(*p, 5, 5), kBlack);
    EXPECT_EQ(pixelAt(*p, 70, 30), kBlack);

    // Beyond the root window nothing is read.
    auto beyond = kq::captureImageForRect(nullptr, NSMakeRect(300, 0, 40, 10));
    ASSERT_NE(beyond, nullptr);
    auto q = beyond->rgbaPixels();
    // The capture spans x 300 to 340 and the root window ends at 320: pixel 5 is x 305, still on
    // it, while pixel 30 is x 330 and stays transparent.
    EXPECT_EQ(pixelAt(*q, 5, 5), kBlack);
    EXPECT_EQ(pixelAt(*q, 30, 5).a, 0);

    auto whole = kq::captureImageForRect(nullptr, coregraphics::CGRectInfinite);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->size(), NSMakeSize(320, 240));
}

// Paints all of its bounds green, so the place of the window can be read from the colour alone.
class FilledView : public appkit::NSView {
public:
    explicit FilledView(appkit::NSRect frame) : NSView(frame) {}
    void drawRect(appkit::NSRect, appkit::NSGraphicsContext&) override {
        appkit::NSColor::colorWithRed(0, 1, 0, 1)->set();
        appkit::NSRectFillUsingOperation(bounds(), appkit::NSCompositingOperationCopy);
    }
};

TEST(HeadlessScreenCapture, ComposesTheWindowsLastFramesAtTheirFrames) {
    auto window = std::make_shared<appkit::NSWindow>(NSMakeRect(100, 50, 40, 20));
    window->setContentView(std::make_shared<FilledView>(NSMakeRect(0, 0, 40, 20)));
    window->orderFront();
    // The capture is composed of frames already drawn, so the window has to draw one before it.
    window->display();
    // The lambda holds the window by shared pointer, which keeps it alive as long as the service
    // is installed.
    InstalledCapture installed(HeadlessScreenCapture::service(
        [window] { return std::vector<std::shared_ptr<appkit::NSWindow>>{window}; }));
    appkit::NSScreen::setScreens(
        {std::make_shared<appkit::NSScreen>(NSMakeRect(0, 0, 200, 100), foundation::Value())});
    auto capture = kq::captureImageForRect(nullptr, NSMakeRect(90, 40, 60, 40));
    ASSERT_NE(capture, nullptr);
    auto p = capture->rgbaPixels();
    ASSERT_TRUE(p);
    // The window lies at (100, 50) and the capture starts at (90, 40), so it covers x 10 to 50 and
    // y 10 to 30 of the picture. The last two points lie outside it, where the empty screen is
    // opaque black.
    EXPECT_EQ(pixelAt(*p, 15, 15), kGreen);
    EXPECT_EQ(pixelAt(*p, 48, 28), kGreen);
    EXPECT_EQ(pixelAt(*p, 5, 5), kBlack);
    EXPECT_EQ(pixelAt(*p, 55, 35), kBlack);
}

}  // namespace
