/*
 * Checks how a screen is found from its display number or UUID text, and how a display's name is
 * read, against a made-up set of displays. A lookup by number needs nothing but the number the
 * screen carries, while UUIDs and names also need the system to know that display. Names go from
 * the number to a display service matched by vendor, product and serial number, and from there to
 * the product name. From macOS 10.15 on, the combined name lookup uses the screen's own name
 * instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Kq/Classes/KqScreen.h"
#include "coregraphics/CGDirectDisplay.h"
#include "foundation/NSProcessInfo.h"
#include "iokit/IOKitDisplay.h"
#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/SystemVersion.h"
#include "support/UserLocale.h"

using appkit::NSMakeRect;
using kq::NSScreenMembers;
using orvex::test::FakeDisplayLayout;
using orvex::test::makeEDID;

namespace {

using orvex::test::SystemVersion;

class KqScreenLookupTest : public ::testing::Test {
protected:
    orvex::test::LogCapture log;
    // The tests refer to these screens by position, so a new row belongs at the end. Positions 1
    // and 2 share a number to show which one wins, and 1 and 3 share vendor and product so that
    // the serial number has to tell them apart.
    FakeDisplayLayout layout{{
        {NSMakeRect(0, 0, 1440, 900), std::nullopt, "eDP-1", std::nullopt},  // no number: skipped
        {NSMakeRect(0, 0, 1440, 900), 2, "DP-1", makeEDID("DEL", 0xA0C3, 0, "DELL U2720Q")},
        {NSMakeRect(1440, 0, 1920, 1080), 2, "DP-2", makeEDID("GSM", 1, 5, "LG HDR 4K")},  // shares 2
        {NSMakeRect(3360, 0, 1920, 1080), 69734662, "DP-3", makeEDID("DEL", 0xA0C3, 9, std::nullopt)},
        {NSMakeRect(5280, 0, 1024, 768), 4, "Virtual-1", std::nullopt},
        {NSMakeRect(6304, 0, 1024, 768), 5, "HDMI-1", std::nullopt, false},  // unknown to the system
    }};
    const std::vector<std::shared_ptr<appkit::NSScreen>>& screens = layout.screens();
};

TEST_F(KqScreenLookupTest, DisplayNumberLookupsCompareTheDigitsExactlyAndTheFirstScreenWins) {
    // The second value is the position in screens, with -1 for no match. "5" is found although the
    // system does not know that display. "02" and "+2" are not, because the text is compared and
    // not parsed.
    const std::pair<const char*, int> cases[] = {
        {"2", 1},   {"69734662", 3}, {"4", 4}, {"5", 5},  {"02", -1}, {" 2", -1},
        {"2 ", -1}, {"+2", -1},      {"", -1}, {"0", -1}, {"7", -1},
    };
    for (const auto& [text, index] : cases) {
        auto expected = index < 0 ? nullptr : screens[static_cast<std::size_t>(index)];
        EXPECT_EQ(expected, NSScreenMembers::screenForDisplayID(text)) << text;
        EXPECT_EQ(expected, NSScreenMembers::screenForNumber(text)) << text;
    }
    FakeDisplayLayout none({});
    EXPECT_EQ(nullptr, NSScreenMembers::screenForDisplayID("2"));
}

TEST_F(KqScreenLookupTest, IdentifierLookupComparesTheUpperCaseUUIDText) {
    // The screen passed here has no number of its own, so the UUID depends on the number argument
    // and not on the screen.
    auto uuid = kq::uuidForDisplayID(*screens[0], 69734662);
    ASSERT_TRUE(uuid);
    EXPECT_EQ(36u, uuid->size());
    EXPECT_EQ(*uuid, coregraphics::CGDisplayCreateUUIDFromDisplayID(69734662)->UUIDString());
    EXPECT_EQ(screens[3], NSScreenMembers::screenForIdentifier(*uuid));
    std::string lower = *uuid;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Makes sure the UUID contains a letter; with digits alone the lower-case lookup would prove
    // nothing.
    ASSERT_NE(lower, *uuid);
    EXPECT_EQ(nullptr, NSScreenMembers::screenForIdentifier(lower));
    // The two screens numbered 2 share the UUID of display 2: the first one wins.
    EXPECT_EQ(screens[1], NSScreenMembers::screenForIdentifier(*kq::uuidForDisplayID(*screens[0], 2)));
    // A number the system does not know has no UUID.
    EXPECT_FALSE(kq::uuidForDisplayID(*screens[0], 5));
    EXPECT_EQ(nullptr, NSScreenMembers::screenForIdentifier(""));
}

TEST_F(KqScreenLookupTest, AServiceWithoutASerialNumberMatchesOnlySerialZero) {
    // Displays 2 and 69734662 have the same vendor and product; only 69734662 has a serial number.
    auto serviceOf = [](std::uint32_t displayID) {
        // The caller owns the service that comes back, so it is released once its dictionary has
        // been read. The helper gives -1 for no service and 0 for a service whose dictionary has
        // no serial number.
        std::uint32_t service = kq::getIOService(displayID);
        auto info = service ? iokit::IODisplayCreateInfoDictionary(service, 0) : std::nullopt;
        if (service) iokit::IOObjectRelease(service);
        return info ? (*info)["DisplaySerialNumber"].integer().value_or(0) : -1;
    };
    EXPECT_EQ(0, serviceOf(2));
    EXPECT_EQ(9, serviceOf(69734662));
    EXPECT_EQ(-1, serviceOf(4));  // no EDID: no vendor or product, never matches
    EXPECT_EQ(-1, serviceOf(5));

    // With only the serial-less service left, the display with serial 9 finds nothing.
    FakeDisplayLayout alone(
        {{NSMakeRect(0, 0, 10, 10), 2, "DP-1", makeEDID("DEL", 0xA0C3, 0, std::nullopt)}});
    EXPECT_EQ(0u, kq::getIOService(69734662));
}

TEST_F(KqScreenLookupTest, DisplayNamesComeFromTheDisplayServiceAndSayWhyNot) {
    SystemVersion catalina({10, 15, 0});
    struct Case {
        std::size_t screen;
        std::optional<std::string> name;
        const char* printed;
    };
    const Case cases[] = {
        {1, "DELL U2720Q", nullptr},
        {3, std::nullopt, nullptr},  // a service without a product name: silent
        {0, std::nullopt, "Could not get CGDirectDisplayID from NSScreen."},
        {4, std::nullopt, "Could not get valid io_service_t."},
        {5, std::nullopt, "Could not get valid io_service_t."},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the lines of one screen out of the next one's check.
        orvex::test::LogCapture lines;
        EXPECT_EQ(c.name, kq::displayName(*screens[c.screen])) << c.screen;
        EXPECT_EQ(c.name, kq::_displayName(*screens[c.screen])) << c.screen;
        // Both functions run within one capture, so a failing screen prints its message twice.
        auto expected =
            c.printed ? std::vector<std::string>{c.printed, c.printed} : std::vector<std::string>{};
        EXPECT_EQ(expected, lines.outputLines()) << c.screen;
    }
}

TEST_F(KqScreenLookupTest, DisplayOrLocalizedNameUsesTheSystemNameFromCatalinaOn) {
    {
        SystemVersion catalina({10, 15, 0});
        orvex::test::LogCapture lines;
        EXPECT_EQ("DELL U2720Q", kq::displayOrLocalizedName(*screens[1]));
        EXPECT_EQ("Virtual-1", kq::displayOrLocalizedName(*screens[4]));
        EXPECT_EQ("Display", kq::displayOrLocalizedName(*screens[0]));
        // Screens 4 and 0 would each have printed a message had the display service been asked, so
        // silence shows that it was not.
        EXPECT_TRUE(lines.outputLines().empty());
    }
    SystemVersion mojave({10, 14, 6});
    orvex::test::LogCapture lines;
    EXPECT_EQ("DELL U2720Q", kq::displayOrLocalizedName(*screens[1]));
    EXPECT_EQ(std::nullopt, kq::displayOrLocalizedName(*screens[4]));
    EXPECT_EQ(std::vector<std::string>{"Could not get valid io_service_t."}, lines.outputLines());
}

}  // namespace
