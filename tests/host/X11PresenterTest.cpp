/*
 * Draws frames of one colour through X11Presenter and reads the window back through a second
 * client of the same server. The two connections have no order between them, so the pixels are
 * read with captureOnceDrawn, which first waits for the presenter's requests. Pixels come as
 * 0xRRGGBB, row by row: the one at (x, y) has the index y * width + x.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "X11Presenter.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"

namespace {

using orvex::test::XTestClient;
using orvex::test::XvfbServer;

// A frame filled with one colour, its parts given from 0 to 1. The object owns the cairo surface
// and only lends it to present().
struct Surface {
    cairo_surface_t* surface;
    Surface(int width, int height, double r, double g, double b)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo may hold drawing back; the flush brings it into the image's memory before other
        // code reads that.
        cairo_surface_flush(surface);
    }
    ~Surface() { cairo_surface_destroy(surface); }
};

class X11PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_TRUE(client.connected());
        std::string error;
        connection = X11Connection::open(server.display(), error);
        ASSERT_TRUE(connection) << error;
    }
    // The presenter only flushes its requests; the server may take the test client's read before them
    // (a busy server serves its clients in any order). Waiting for the server's answer on the
    // presenter's connection puts every request it sent (a window made and mapped, a frame drawn)
    // before the read.
    std::vector<std::uint32_t> captureOnceDrawn(XTestClient::XID window, int& width, int& height) {
        XTestClient::waitForRequestsOf(connection->display());
        return client.capture(window, width, height);
    }
    // Must stay above client, which asks it for the display name when it is made. Members go in
    // reverse order, so the server stops after both connections to it are gone.
    XvfbServer server{"640x480x24"};
    XTestClient client{server.display()};
    std::shared_ptr<X11Connection> connection;
};

TEST_F(X11PresenterTest, DrawsFramesIntoAnotherProgramsWindowScaledToIt) {
    auto window = client.createWindow(0, 0, 200, 100);
    std::string error;
    auto presenter = X11Presenter::adoptWindow(connection, window, error);
    ASSERT_TRUE(presenter) << error;
    EXPECT_EQ(presenter->area().width, 200);
    EXPECT_FALSE(presenter->ownsWindow());

    // A quarter of the window's width and height. Only if the frame is scaled by 4 does it reach
    // the last pixel of the 200 by 100 window.
    Surface red(50, 25, 1, 0, 0);
    presenter->present(red.surface);
    int width = 0, height = 0;
    auto pixels = captureOnceDrawn(window, width, height);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    EXPECT_EQ(pixels.front(), 0xFF0000u);
    EXPECT_EQ(pixels.back(), 0xFF0000u);

    // After the owner resizes it, the whole new area is drawn.
    presenter->windowResized(300, 150);
    // The area follows the numbers passed to windowResized. The count below goes on over the
    // change: one frame before it and one after.
    EXPECT_EQ(presenter->area().width, 300);
    Surface blue(50, 25, 0, 0, 1);
    presenter->present(blue.surface);
    EXPECT_EQ(presenter->presentedCount(), 2u);
}

TEST_F(X11PresenterTest, DrawsOnlyItsAreaOfASharedWindow) {
    auto window = client.createWindow(0, 0, 200, 100);
    std::string error;
    auto right = X11Presenter::adoptArea(connection, window, X11Rect{100, 0, 100, 100}, error);
    ASSERT_TRUE(right) << error;
    Surface green(100, 100, 0, 1, 0);
    right->present(green.surface);
    int width = 0, height = 0;
    auto pixels = captureOnceDrawn(window, width, height);
    ASSERT_EQ(width, 200);
    // Row 50, columns 50 and 150. The area starts at x 100, so the first lies left of it and stays
    // black, and the second lies in it.
    EXPECT_EQ(pixels[50 * 200 + 50], 0x000000u);
    EXPECT_EQ(pixels[50 * 200 + 150], 0x00FF00u);
}

TEST_F(X11PresenterTest, RefusesAWindowThatDoesNotExist) {
    std::string error;
    // Xlib's default handler ends the program on a protocol error, so a bad window id has to come
    // back as an empty presenter with a message.
    EXPECT_FALSE(X11Presenter::adoptWindow(connection, 0x7FFFFF, error));
    EXPECT_NE(error.find("no window"), std::string::npos) << error;
}

TEST_F(X11PresenterTest, MakesAWindowOfItsOwnOnTheMonitor) {
    X11Monitor monitor{"screen", 0, 0, 640, 480, true, 1};
    std::string error;
    // The pair asks for a window smaller than the 640 by 480 monitor, and the width read back
    // shows that it was heeded.
    auto presenter = X11Presenter::makeWindow(connection, monitor, std::make_pair(320, 200), error);
    ASSERT_TRUE(presenter) << error;
    EXPECT_TRUE(presenter->ownsWindow());
    Surface white(320, 200, 1, 1, 1);
    presenter->present(white.surface);
    int width = 0, height = 0;
    auto pixels = captureOnceDrawn(presenter->window(), width, height);
    EXPECT_EQ(width, 320);
    // Ends the test on an empty capture, before the index below is used. That index is the
    // window's middle, (160, 100).
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[100 * 320 + 160], 0xFFFFFFu);
}

}  // namespace
