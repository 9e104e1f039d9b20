// The host on an X server of the test's own (Xvfb): drawing into a given window as an xscreensaver hack
// does, one window per screen, the root window, and idling without drawing.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "X11ScreenList.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"
// Last: Xlib's macros (None, Bool, Status...) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

using orvex::test::ChildProcess;
using orvex::test::TemporaryHome;
using orvex::test::XTestClient;
using orvex::test::XvfbServer;

nlohmann::json readJSON(const std::string& path) {
    // A dump that is absent or incomplete comes back as a discarded value, for which is_object()
    // is false, so the tests fail on an assertion and not on an exception.
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// Waits, in real time and bounded, for something another process does.
bool eventually(const std::function<bool()>& condition, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tried before the clock is looked at, so it runs at least once even with a
    // limit of zero. The limit is checked only between tries, so a slow condition can overrun it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Share of pixels that are not black. The top byte is masked off because it holds no colour: of
// 0xFF000000, 0x00000000, 0xFF102030 and 0x00000001 the last two count, giving 0.5. An empty
// capture gives 0 and not a division by zero, so a polling caller simply tries again.
double litFraction(const std::vector<std::uint32_t>& pixels) {
    if (pixels.empty()) return 0;
    std::size_t lit = 0;
    for (auto p : pixels) lit += (p & 0xFFFFFF) != 0;
    return static_cast<double>(lit) / pixels.size();
}

// How far the window's pixels are from the host's snapshot, per channel on average (0-255).
double distanceFromSnapshot(const std::vector<std::uint32_t>& pixels, int width, int height,
                            const std::string& png) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    // Stays this large when the PNG cannot be read or its size differs from the window's, so a
    // caller's upper limit fails instead of passing on a comparison that never took place.
    double total = 1e9;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(image) == width && cairo_image_surface_get_height(image) == height) {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        // The stride is in bytes and may be larger than four times the width, so each row is found
        // from the byte pointer before the cast. The captured pixels are packed without padding:
        // at width 320, x 5 and y 2 are index 645.
        const int stride = cairo_image_surface_get_stride(image);
        total = 0;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t a = row[x] & 0xFFFFFF, b = pixels[y * width + x];
                for (int shift : {0, 8, 16})
                    total += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
            }
        }
        // Three channels per pixel: a 320x200 window has 192000 of them, so a total difference of
        // 768000 gives an average of 4.0.
        total /= 3.0 * width * height;
    }
    cairo_surface_destroy(image);
    return total;
}

// The host's top-level windows on the server.
std::vector<XTestClient::XID> hostWindows(XTestClient& client) {
    std::vector<XTestClient::XID> windows;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed. A failed query returns the empty list, the same
    // as a host without windows.
    if (!XQueryTree(client.display(), client.root(), &root, &parent, &children, &count)) return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XClassHint hint{};
        // The two strings are allocated only when the window has a class hint, so they are freed
        // inside this branch, whether or not the name matches.
        if (XGetClassHint(client.display(), children[i], &hint)) {
            if (hint.res_name && std::string(hint.res_name) == "orvex-saver") windows.push_back(children[i]);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    XFree(children);
    return windows;
}

class HostX11 : public ::testing::Test {
protected:
    // The members are already built when this runs. A failed assertion here keeps the test body
    // from running, and the server is checked first because a client without a server fails as a
    // mere consequence.
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_TRUE(client.connected());
    }
    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) {
        // A closed port for the companion: the run never reaches a real one.
        std::map<std::string, std::string> env{{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home.configDir()},
                                               {"ORVEX_COMPANION_PORT", "9"},
                                               {"DISPLAY", server.display()},
                                               {"XSCREENSAVER_WINDOW", ""}};
        // Assignment lets the caller's value replace a default, which insert would not do; the
        // test with an empty DISPLAY depends on it.
        for (auto& [k, v] : extra) env[k] = v;
        return env;
    }
    // Polls until more than a twentieth of the window is lit, which is over 3200 of the 64000
    // pixels at 320x200.
    bool showsTheComposition(XTestClient::XID window) {
        return eventually([&] {
            int w = 0, h = 0;
            return litFraction(client.capture(window, w, h)) > 0.05;
        });
    }

    // The order of these members matters: the client connects to the server's display while it is
    // being constructed, and destruction in reverse closes that connection before the server goes.
    XvfbServer server{"1280x480x24"};
    XTestClient client{server.display()};
    TemporaryHome home;
};

TEST_F(HostX11, DrawsIntoTheScreenSaverWindowAndEndsCleanlyOnSigterm) {
    // Given by id on the command line, by xscreensaver's variable when no mode is given, and as
    // xscreensaver's preview pane gives it: the hack's own "--root" with the pane's id added.
    struct Case {
        const char* trace;
        std::vector<std::string> before;
        bool byVariable;
    };
    for (const Case& c : {Case{"--window-id", {}, false}, Case{"XSCREENSAVER_WINDOW", {}, true},
                          Case{"--root --window-id", {"--root"}, false}}) {
        SCOPED_TRACE(c.trace);
        // A new window for each case, so pixels drawn in an earlier one cannot satisfy the wait
        // below.
        const auto window = client.createWindow(0, 0, 320, 200);
        const std::string dump = home.path() + "/inputs.json", snapshot = home.path() + "/frame.png";
        std::vector<std::string> args{"--dump-inputs", dump, "--snapshot", snapshot};
        std::map<std::string, std::string> extra;
        if (c.byVariable) {
            // Decimal here and hexadecimal on the command line, so both spellings of an id are
            // covered: 2097153 and 0x200001 name the same window.
            extra["XSCREENSAVER_WINDOW"] = std::to_string(window);
        } else {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", window);
            args.insert(args.begin(), {"--window-id", id});
        }
        // Inserted last and at the front, so "--root" comes before "--window-id", the order the
        // preview pane case needs.
        args.insert(args.begin(), c.before.begin(), c.before.end());
        ChildProcess host(ORVEX_HOST_BINARY, args, environment(extra));
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(showsTheComposition(window)) << host.output();
        EXPECT_TRUE(hostWindows(client).empty()) << "drew into a window of its own";

        // Stopped only after the composition has been seen in the window, so the snapshot is
        // compared with a drawn frame.
        host.signal(SIGTERM);
        ASSERT_EQ(host.wait(30), 0) << host.output();
        auto json = readJSON(dump);
        ASSERT_TRUE(json.is_object()) << host.output();
        EXPECT_EQ(json["NSScreenNumber"], X11ScreenList::displayNumberForName("screen"));
        EXPECT_TRUE(json["inputs"].contains("Name"));

        // What is on the screen is the composition's frame, as the host's own snapshot has it.
        int width = 0, height = 0;
        // The window belongs to the test's client, so it outlives the host and still holds what
        // was last drawn.
        auto pixels = client.capture(window, width, height);
        ASSERT_EQ(width, 320);
        EXPECT_LT(distanceFromSnapshot(pixels, width, height, snapshot), 4.0);
        client.destroyWindow(window);
        // Without the removal, the next case could pass on reports left by this one.
        std::filesystem::remove(dump);
        std::filesystem::remove(snapshot);
    }
}

TEST_F(HostX11, GivesEachScreenItsOwnWindowAndViewWithItsDisplayNumber) {
    client.setMonitors({{"LEFT", 0, 0, 640, 480}, {"RIGHT", 640, 0, 640, 480}});
    const std::string dump = home.path() + "/inputs.json";
    ChildProcess host(ORVEX_HOST_BINARY, {"--window", "--dump-inputs", dump}, environment());
    ASSERT_TRUE(host.started());
    // Both windows must exist before the loop below, which would otherwise check just the ones
    // created so far, or none.
    ASSERT_TRUE(eventually([&] { return hostWindows(client).size() == 2; })) << host.output();
    for (auto window : hostWindows(client)) EXPECT_TRUE(showsTheComposition(window)) << host.output();

    host.signal(SIGTERM);
    ASSERT_EQ(host.wait(30), 0) << host.output();
    // Each view writes its own dump: the first under the given name, the second with "-2" before
    // the extension.
    auto first = readJSON(dump), second = readJSON(home.path() + "/inputs-2.json");
    ASSERT_TRUE(first.is_object() && second.is_object()) << host.output();
    EXPECT_EQ(first["NSScreenNumber"], X11ScreenList::displayNumberForName("LEFT"));
    EXPECT_EQ(second["NSScreenNumber"], X11ScreenList::displayNumberForName("RIGHT"));
}

TEST_F(HostX11, DrawsEachScreensPartOfTheRootWindow) {
    client.setMonitors({{"LEFT", 0, 0, 640, 480}, {"RIGHT", 640, 0, 640, 480}});
    ChildProcess host(ORVEX_HOST_BINARY, {"--root"}, environment());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(eventually([&] {
        int w = 0, h = 0;
        auto pixels = client.capture(client.root(), w, h);
        std::vector<std::uint32_t> left, right;
        // The remainder is the pixel's column: with a width of 1280, index 1930 is column 650 and
        // goes to the right half. The halves are judged apart because one lit screen alone could
        // lift the whole root over the limit. An empty capture skips the loop, so a zero width is
        // never divided by.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            (static_cast<int>(i % w) < 640 ? left : right).push_back(pixels[i]);
        return litFraction(left) > 0.05 && litFraction(right) > 0.05;
    })) << host.output();
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(30), 0) << host.output();
}

TEST_F(HostX11, DrawsNothingWhileTheCompositionDoesNotChange) {
    const auto window = client.createWindow(0, 0, 320, 200);
    Display* display = client.display();
    int damageEvent = 0, damageError = 0;
    ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));
    // This level reports only when the damaged region turns from empty to non-empty, so the region
    // has to be emptied after each report for the next drawing to be noticed.
    Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    ChildProcess host(ORVEX_HOST_BINARY, {"--window-id", std::to_string(window)}, environment());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(showsTheComposition(window)) << host.output();

    // Every drawing into the window makes the server report damage; count them over idle seconds.
    auto countDamage = [&](double seconds) {
        int reports = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // XPending also sends queued requests, including the last XDamageSubtract, and
            // XNextEvent cannot block while it reports events waiting.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                // The server assigns extension event numbers at run time, so the type is compared
                // with the base returned by the query.
                if (event.type == damageEvent + XDamageNotify) {
                    ++reports;
                    XDamageSubtract(display, damage, None, None);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return reports;
    };
    // The result is dropped, but the call is needed: it also drains the reports queued while the
    // test waited for the first picture, which would otherwise count as idle drawing.
    countDamage(6.0);  // past the view's start-up (its own startAnimation at 1, 3 and 5 s)
    const double idleSeconds = 4.0;
    const int reports = countDamage(idleSeconds);
    // Allows 12 reports in 4 seconds; a host redrawing 30 times a second would cause about 120.
    EXPECT_LE(reports, 3 * idleSeconds) << "frames drawn while nothing changed";
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(30), 0) << host.output();
}

TEST_F(HostX11, RefusesWhatItCannotShowOn) {
    struct Case {
        std::vector<std::string> args;
        std::string display, message;
    };
    // The arguments are well formed here and only the display or the window is missing, so the
    // expected status is 1, not the 2 given for bad arguments.
    for (const Case& c : {Case{{"--window"}, "", "cannot open the X display"},
                          Case{{"--window-id", "0x7fffff"}, server.display(), "no window"}}) {
        ChildProcess host(ORVEX_HOST_BINARY, c.args, environment({{"DISPLAY", c.display}}));
        EXPECT_EQ(host.wait(30), 1) << c.args[0];
        EXPECT_NE(host.output().find(c.message), std::string::npos) << host.output();
    }
}

// Does without the fixture because its client would stay connected until the test ends, while here
// the client has to leave before the server stops.
TEST(HostX11Server, WritesTheReportsWhenTheServerGoesAway) {
    XvfbServer server("640x480x24");
    ASSERT_TRUE(server.started()) << server.error();
    TemporaryHome home;
    const std::string dump = home.path() + "/inputs.json";
    // Declared outside the block so that the host keeps running after the client's scope closes.
    std::unique_ptr<ChildProcess> host;
    {
        XTestClient client(server.display());
        const auto window = client.createWindow(0, 0, 320, 200);
        host = std::make_unique<ChildProcess>(
            ORVEX_HOST_BINARY,
            std::vector<std::string>{"--window-id", std::to_string(window), "--dump-inputs", dump},
            std::map<std::string, std::string>{{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home.configDir()},
                                               {"ORVEX_COMPANION_PORT", "9"},
                                               {"DISPLAY", server.display()}});
        ASSERT_TRUE(host->started());
        // The host must be drawing before the server is stopped, or the test would only cover a
        // failed start.
        ASSERT_TRUE(eventually([&] {
            int w = 0, h = 0;
            return litFraction(client.capture(window, w, h)) > 0.05;
        })) << host->output();
        // The window outlives the test's connection, which goes first: only the host sees the server vanish.
        XSetCloseDownMode(client.display(), RetainPermanent);
    }
    server.stop();
    // A server going down may destroy the window before it drops the connection: the host then ends as
    // for a window that is gone (0) rather than for a lost server (1). Either way it ends and reports.
    const auto status = host->wait(30);
    // An empty status means that the host had not ended within the limit, which is kept apart from
    // ending with an unexpected code.
    ASSERT_TRUE(status.has_value()) << host->output();
    EXPECT_TRUE(*status == 1 || *status == 0) << *status << host->output();
    EXPECT_TRUE(readJSON(dump).is_object()) << host->output();
}

}  // namespace
