/*
 * Checks how monitors are listed, ordered, numbered and found by position. The first test asks a
 * real virtual server, before and after its screen is split in two; the others work on hand-made
 * lists and need none. Numbers are derived from the monitors' names, which is what lets the tests
 * compare them between calls.
 */
#include <gtest/gtest.h>

#include "X11Connection.h"
#include "X11ScreenList.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"

namespace {

using orvex::test::XTestClient;
using orvex::test::XvfbServer;

TEST(X11ScreenList, GivesEveryMonitorItsFrameAndItsOwnDisplayNumber) {
    XvfbServer server("1280x480x24");
    ASSERT_TRUE(server.started()) << server.error();
    XTestClient client(server.display());
    ASSERT_TRUE(client.connected());
    std::string error;
    auto connection = X11Connection::open(server.display(), error);
    ASSERT_TRUE(connection) << error;

    auto single = X11ScreenList::monitors(*connection);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].width, 1280);
    EXPECT_EQ(single[0].height, 480);
    // Zero is Core Graphics' null display, so no monitor may carry it.
    EXPECT_NE(single[0].displayNumber, 0u);

    // The primary comes first whatever the server's order.
    client.setMonitors({{"LEFT", 0, 0, 640, 480}, {"RIGHT", 640, 0, 640, 480}});
    auto monitors = X11ScreenList::monitors(*connection);
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].name, "LEFT");
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[1].name, "RIGHT");
    EXPECT_EQ(monitors[1].x, 640);
    EXPECT_EQ(monitors[1].width, 640);
    EXPECT_NE(monitors[0].displayNumber, monitors[1].displayNumber);
    // The same outputs keep their numbers on the next look (and the next run: the number is the name's).
    auto again = X11ScreenList::monitors(*connection);
    EXPECT_EQ(again[1].displayNumber, monitors[1].displayNumber);
    EXPECT_EQ(monitors[1].displayNumber, X11ScreenList::displayNumberForName("RIGHT"));
}

TEST(X11ScreenList, ArrangesThePrimaryFirstAndNeverRepeatsOrZeroesANumber) {
    std::vector<X11Monitor> monitors{{"DP-1", 0, 0, 10, 10, false, 0},
                                     {"HDMI-1", 10, 0, 10, 10, true, 0},
                                     {"DP-1", 20, 0, 10, 10, false, 0}};
    // Reorders and numbers the list in place. The zeros in the input are placeholders for the
    // numbers to come.
    X11ScreenList::arrange(monitors);
    EXPECT_EQ(monitors[0].name, "HDMI-1");
    // Both remaining monitors are called DP-1, so the position tells them apart: the one at x 0
    // still comes before the one at 20.
    EXPECT_EQ(monitors[1].x, 0);
    EXPECT_EQ(monitors[1].displayNumber, X11ScreenList::displayNumberForName("DP-1"));
    // Equal names give equal numbers. The first DP-1 keeps the number of its name and the second
    // has to move to another.
    EXPECT_NE(monitors[2].displayNumber, monitors[1].displayNumber);
    for (const auto& m : monitors) EXPECT_NE(m.displayNumber, 0u);
    // FNV-1a of the name: the number users' settings and the companion see must not change between builds.
    EXPECT_EQ(X11ScreenList::displayNumberForName("HDMI-1"), 494947269u);
}

TEST(X11ScreenList, FindsTheMonitorUnderAPoint) {
    std::vector<X11Monitor> monitors{{"A", 0, 0, 100, 100, true, 1}, {"B", 100, 0, 100, 100, false, 2}};
    EXPECT_EQ(X11ScreenList::monitorAt(monitors, 150, 50)->name, "B");
    // The last pixel of A: a monitor's right edge is exclusive, and x 100 already belongs to B.
    EXPECT_EQ(X11ScreenList::monitorAt(monitors, 99, 99)->name, "A");
    // A point on no monitor falls back to the first one, here also the primary.
    EXPECT_EQ(X11ScreenList::monitorAt(monitors, 500, 500)->name, "A");
    // An empty list leaves nothing to fall back to, so callers must be ready for null.
    EXPECT_EQ(X11ScreenList::monitorAt({}, 0, 0), nullptr);
}

}  // namespace
