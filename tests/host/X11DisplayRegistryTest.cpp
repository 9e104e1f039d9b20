/*
 * Sets the EDID property of a virtual server's output over one connection and reads the displays
 * back over another. One test takes the same output through three states in turn: no EDID, a valid
 * one, and one too short to use. It then publishes the displays to the process-wide registry and
 * restores what was there before.
 */
#include <gtest/gtest.h>

#include "X11Connection.h"
#include "X11DisplayRegistry.h"
#include "X11ScreenList.h"
#include "coregraphics/CGDirectDisplay.h"
#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/XTestClient.h"
#include "support/XvfbServer.h"
// Last: Xlib's macros would rename what the platform headers declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using orvex::test::XTestClient;
using orvex::test::XvfbServer;

// Publishes the bytes as the EDID of the server's first output, as a monitor's driver does.
void setEDID(XTestClient& client, const std::string& bytes) {
    Display* display = client.display();
    // Returns what the server already knows, without probing the outputs again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, client.root());
    ASSERT_TRUE(resources && resources->noutput > 0);
    const Atom edid = XInternAtom(display, "EDID", False);
    // The format of 8 makes the length a count of bytes, and replacing drops the EDID of an
    // earlier call.
    XRRChangeOutputProperty(display, resources->outputs[0], edid, XA_INTEGER, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    XRRFreeScreenResources(resources);
    client.sync();
}

TEST(X11DisplayRegistry, ReadsEachOutputsNameAndEDID) {
    XvfbServer server("1024x768x24");
    ASSERT_TRUE(server.started()) << server.error();
    XTestClient client(server.display());
    ASSERT_TRUE(client.connected());
    std::string error;
    auto connection = X11Connection::open(server.display(), error);
    ASSERT_TRUE(connection) << error;
    // Set up before the first look, so the single line counted at the end also shows that a
    // missing and a valid EDID log nothing.
    orvex::test::LogCapture log;

    // Xvfb's output has no EDID: the display is known, with no monitor data.
    auto monitors = X11ScreenList::monitors(*connection);
    ASSERT_EQ(1u, monitors.size());
    auto plain = X11DisplayRegistry::displays(*connection, monitors);
    ASSERT_EQ(1u, plain.size());
    // The monitor's number is the display's ID; the two lists are matched by it.
    EXPECT_EQ(monitors[0].displayNumber, plain[0].displayID);
    EXPECT_FALSE(plain[0].connector.empty());
    EXPECT_FALSE(plain[0].edid);

    // The appended 128 bytes are as long as one more EDID block: data beyond the first block must
    // not stop that block from being read.
    setEDID(client, orvex::test::makeEDID("DEL", 0xA0C3, 77, "DELL U2720Q") + std::string(128, '\0'));
    auto described = X11DisplayRegistry::displays(*connection, X11ScreenList::monitors(*connection));
    ASSERT_EQ(1u, described.size());
    ASSERT_TRUE(described[0].edid);
    EXPECT_EQ(0xA0C3u, described[0].edid->productNumber);
    EXPECT_EQ("DELL U2720Q", described[0].edid->monitorName);

    // These 11 bytes fall short of the 128 of a block. The display must stay in the list, with its
    // monitor data missing and one line in the log.
    setEDID(client, "not an EDID");
    auto broken = X11DisplayRegistry::displays(*connection, X11ScreenList::monitors(*connection));
    ASSERT_EQ(1u, broken.size());
    EXPECT_FALSE(broken[0].edid);
    ASSERT_EQ(1u, log.logLines().size());
    EXPECT_EQ("orvex-saver: ignoring the EDID of " + broken[0].connector + " (it is shorter than one block)",
              log.logLines()[0]);

    // The registry outlives this test, so its former list is kept. The check in between is an
    // EXPECT, which does not return early, so the list is restored even if it fails.
    const auto previous = coregraphics::DisplayRegistry::displays();
    X11DisplayRegistry::publish(*connection, monitors);
    EXPECT_TRUE(coregraphics::CGDisplayCreateUUIDFromDisplayID(monitors[0].displayNumber));
    coregraphics::DisplayRegistry::setDisplays(previous);
}

}  // namespace
