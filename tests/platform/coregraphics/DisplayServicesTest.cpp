/*
 * Tests the parsing of EDID blocks, and the display identities, numbers and IOKit services that
 * draw on them. The parser tests work on byte strings from makeEDID, altered where a refusal is
 * wanted. The other tests share a fixture whose layout sets up three displays, two with the same
 * EDID bytes and one with none, and then ask for them by display ID or through an IOKit iterator.
 * The layout has to exist before a query, because IDs 1 to 3 come from it.
 */
#include <gtest/gtest.h>

#include "coregraphics/CGDirectDisplay.h"
#include "coregraphics/DisplayRegistry.h"
#include "coregraphics/EDID.h"
#include "iokit/IOKitDisplay.h"
#include "support/FakeDisplays.h"

using coregraphics::EDID;
using foundation::Value;
using orvex::test::FakeDisplayLayout;
using orvex::test::makeEDID;

namespace {

TEST(EDIDTest, ReadsTheNumbersAndTheMonitorName) {
    std::string reason;
    auto edid = EDID::parse(makeEDID("DEL", 0xA0C3, 0x4C4B4A41, "DELL U2720Q"), &reason);
    ASSERT_TRUE(edid) << reason;
    EXPECT_EQ(0x10ACu, edid->vendorNumber);  // D E L in five bits each
    EXPECT_EQ("DEL", edid->vendorCode);
    EXPECT_EQ(0xA0C3u, edid->productNumber);
    EXPECT_EQ(0x4C4B4A41u, edid->serialNumber);
    EXPECT_EQ("DELL U2720Q", edid->monitorName);

    // The reason pointer may be null when the caller does not want the text.
    auto thirteen = EDID::parse(makeEDID("GSM", 1, 0, "ABCDEFGHIJKLM") + std::string(128, '\0'), nullptr);
    ASSERT_TRUE(thirteen);  // a full descriptor needs no line feed; extension blocks are left alone
    EXPECT_EQ("ABCDEFGHIJKLM", thirteen->monitorName);
    auto unnamed = EDID::parse(makeEDID("GSM", 1, 0, std::nullopt), nullptr);
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->monitorName);
}

TEST(EDIDTest, RefusesWhatIsNoEDIDBlock) {
    std::string good = makeEDID("DEL", 1, 2, "Name");
    std::string badHeader = good, badChecksum = good, badName = good;
    // Raising byte 0 from 0 to 1 adds one to the byte sum, so byte 127 gives one back. The
    // checksum still holds and the header is the one thing wrong.
    badHeader[0] = 1;
    badHeader[127] = static_cast<char>(badHeader[127] - 1);
    // Byte 20 changes by 16 while byte 127 stays, so the sum no longer fits although the header is
    // good.
    badChecksum[20] ^= 0x10;
    // Putting 7 in place of N, which is 78, lowers the sum by 71, and byte 127 takes up those 71.
    // The block still parses and just the name is dropped.
    badName[77] = '\x07';
    badName[127] = static_cast<char>(badName[127] + ('N' - 7));
    const std::pair<std::string, const char*> refused[] = {
        {"", "it is shorter than one block"},
        {good.substr(0, 127), "it is shorter than one block"},
        {badHeader, "its header is wrong"},
        {badChecksum, "its checksum is wrong"},
    };
    for (const auto& [bytes, expected] : refused) {
        std::string reason;
        EXPECT_FALSE(EDID::parse(bytes, &reason));
        EXPECT_EQ(expected, reason);
    }
    auto controlInName = EDID::parse(badName, nullptr);
    ASSERT_TRUE(controlInName);
    EXPECT_FALSE(controlInName->monitorName);
}

class DisplayServicesTest : public ::testing::Test {
protected:
    // Has to stay declared before layout, whose initializer reads it: members are initialized in
    // declaration order.
    std::string twin = makeEDID("DEL", 0xA0C3, 77, "DELL U2720Q");
    FakeDisplayLayout layout{{
        {appkit::NSMakeRect(0, 0, 1440, 900), 1, "DP-1", twin},
        {appkit::NSMakeRect(1440, 0, 1440, 900), 2, "DP-2", twin},
        {appkit::NSMakeRect(2880, 0, 1024, 768), 3, "Virtual-1", std::nullopt},
    }};
};

TEST_F(DisplayServicesTest, DisplayUUIDsAreStableAndTellIdenticalMonitorsApart) {
    auto first = coregraphics::CGDisplayCreateUUIDFromDisplayID(1);
    auto second = coregraphics::CGDisplayCreateUUIDFromDisplayID(2);
    auto virtualOne = coregraphics::CGDisplayCreateUUIDFromDisplayID(3);
    ASSERT_TRUE(first && second && virtualOne);
    EXPECT_NE(first->UUIDString(), second->UUIDString());
    EXPECT_EQ(first->UUIDString(), coregraphics::CGDisplayCreateUUIDFromDisplayID(1)->UUIDString());
    EXPECT_EQ(0x50, first->bytes()[6] & 0xF0);  // name-based, SHA-1
    EXPECT_FALSE(coregraphics::CGDisplayCreateUUIDFromDisplayID(9));

    // The same monitor on the same connector has the same UUID in another run's layout.
    const std::string before = second->UUIDString();
    // The monitor was ID 2 at x 1440 in the fixture's layout and is ID 5 at the origin here, so an
    // equal UUID shows that neither the ID nor the position goes into it.
    FakeDisplayLayout again({{appkit::NSMakeRect(0, 0, 1440, 900), 5, "DP-2", twin}});
    EXPECT_EQ(before, coregraphics::CGDisplayCreateUUIDFromDisplayID(5)->UUIDString());
}

TEST_F(DisplayServicesTest, DisplayNumbersComeFromTheEDIDAndAreZeroWithoutOne) {
    EXPECT_EQ(0x10ACu, coregraphics::CGDisplayVendorNumber(1));
    EXPECT_EQ(0xA0C3u, coregraphics::CGDisplayModelNumber(2));
    EXPECT_EQ(77u, coregraphics::CGDisplaySerialNumber(2));
    // 3 is a display without an EDID and 9 is in no layout; both read as 0.
    for (std::uint32_t id : {3u, 9u}) {
        EXPECT_EQ(0u, coregraphics::CGDisplayVendorNumber(id));
        EXPECT_EQ(0u, coregraphics::CGDisplayModelNumber(id));
        EXPECT_EQ(0u, coregraphics::CGDisplaySerialNumber(id));
    }
}

TEST_F(DisplayServicesTest, DisplayServicesDescribeEachDisplayInOrder) {
    using namespace iokit;
    io_iterator_t iterator = 0;
    ASSERT_EQ(KERN_SUCCESS, IOServiceGetMatchingServices(kIOMasterPortDefault,
                                                         IOServiceMatching("IODisplayConnect"), &iterator));
    std::vector<Value> infos;
    while (io_service_t service = IOIteratorNext(iterator)) {
        // A missing dictionary is stored as an empty Value, so infos keeps one entry per service
        // and its indexes follow the layout.
        infos.push_back(
            IODisplayCreateInfoDictionary(service, kIODisplayOnlyPreferredName).value_or(Value()));
        EXPECT_EQ(KERN_SUCCESS, IOObjectRelease(service));
        EXPECT_FALSE(IODisplayCreateInfoDictionary(service, 0));  // released
    }
    EXPECT_EQ(KERN_SUCCESS, IOObjectRelease(iterator));
    EXPECT_NE(KERN_SUCCESS, IOObjectRelease(iterator));
    ASSERT_EQ(3u, infos.size());
    EXPECT_EQ(
        Value(Value::Dictionary{{"DisplayVendorID", Value(0x10AC)},
                                {"DisplayProductID", Value(0xA0C3)},
                                {"DisplaySerialNumber", Value(77)},
                                {"DisplayProductName", Value::Dictionary{{"en_US", Value("DELL U2720Q")}}}}),
        infos[0]);
    // The display without an EDID still has a dictionary, just one with no entries.
    EXPECT_EQ(Value(Value::Dictionary()), infos[2]);

    // A class that matches nothing is a success with an iterator that ends at once, whereas the
    // nil matching value below is an error.
    ASSERT_EQ(KERN_SUCCESS, IOServiceGetMatchingServices(kIOMasterPortDefault,
                                                         IOServiceMatching("IOUSBDevice"), &iterator));
    EXPECT_EQ(0u, IOIteratorNext(iterator));
    IOObjectRelease(iterator);
    EXPECT_NE(KERN_SUCCESS, IOServiceGetMatchingServices(kIOMasterPortDefault, Value(), &iterator));
}

}  // namespace
