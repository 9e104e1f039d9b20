/*
 * Opens small bundle folders on disk and checks what NSBundle reports about their Info.plist,
 * resources and identifier. The fixture writes one complete bundle under a temporary home before
 * each test, and the tests open it by path. The main bundle and the class registrations outlive a
 * single test, so the fixture puts them back when it is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/PropertyList.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"
#include "support/WriteFile.h"

using foundation::NSBundle;
using foundation::Value;

namespace {

using orvex::test::writeFile;

class NSBundleTest : public ::testing::Test {
  protected:
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture log;
    std::shared_ptr<NSBundle> previousMain = NSBundle::mainBundle();
    // Uses home.path(), so it must stay declared after home: members are initialised in
    // declaration order.
    std::string bundle = home.path() + "/Orvex.saver";

    NSBundleTest() {
        Value::Dictionary info{{"CFBundleIdentifier", Value("org.orvex.saver")},
                               {"CFBundleShortVersionString", Value("1.0")},
                               {"NSPrincipalClass", Value("OrvexView")}};
        writeFile(bundle + "/Contents/Info.plist",
                  *foundation::PropertyList::fromValue(Value(info), nullptr)->xml(nullptr));
        writeFile(bundle + "/Contents/Resources/Vistrel Feed Chronicle.qtz", "q");
        writeFile(bundle + "/Contents/Resources/README", "r");
    }
    ~NSBundleTest() override {
        // The main bundle test changes both of these settings, while its own first expectations
        // need OrvexView to have no bundle yet.
        NSBundle::setMainBundle(previousMain);
        NSBundle::registerBundleForClass("OrvexView", nullptr);
    }
};

TEST_F(NSBundleTest, ReadsItsInfoDictionaryAndFindsItsResources) {
    // The trailing slash is deliberate: bundlePath() is expected to come back without it.
    auto b = NSBundle::bundleWithPath(bundle + "/");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bundlePath(), bundle);
    EXPECT_EQ(b->resourcePath(), bundle + "/Contents/Resources");
    EXPECT_EQ(b->bundleIdentifier(), "org.orvex.saver");
    EXPECT_EQ(b->objectForInfoDictionaryKey("NSPrincipalClass"), Value("OrvexView"));
    EXPECT_TRUE(b->objectForInfoDictionaryKey("Missing").isNil());
    EXPECT_EQ(b->infoDictionary().dictionary()->size(), 3u);

    EXPECT_EQ(b->pathForResource("Vistrel Feed Chronicle", "qtz"),
              bundle + "/Contents/Resources/Vistrel Feed Chronicle.qtz");
    // An empty type means the name is already the whole file name, so no dot is added.
    EXPECT_EQ(b->pathForResource("README", ""), bundle + "/Contents/Resources/README");
    EXPECT_EQ(b->pathForResource("Cover Art Still", "qtz"), std::nullopt);
    EXPECT_EQ(b->pathForResource("Vistrel Feed Chronicle", "png"), std::nullopt);
}

TEST_F(NSBundleTest, FoldersWithoutOrWithABadInfoPlistHaveNoIdentifier) {
    // A path to a file or to nothing gives null, while a plain folder without Info.plist still
    // gives a bundle.
    EXPECT_EQ(NSBundle::bundleWithPath(bundle + "/Contents/Info.plist"), nullptr);
    EXPECT_EQ(NSBundle::bundleWithPath(home.path() + "/missing"), nullptr);

    auto bare = NSBundle::bundleWithPath(home.path());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(log.logLines().empty());

    writeFile(home.path() + "/Bad.saver/Contents/Info.plist", "<plist><dict><key>");
    auto bad = NSBundle::bundleWithPath(home.path() + "/Bad.saver");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(bad->infoDictionary(), Value(Value::Dictionary()));
    // One line for two questions: the broken plist is logged once, though the identifier and the
    // dictionary are both asked for.
    EXPECT_EQ(log.logLines().size(), 1u);
}

TEST_F(NSBundleTest, MainBundleIsTheHostsAndClassesFindTheBundleTheyCameFrom) {
    EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "org.orvex.saver-host");
    EXPECT_EQ(NSBundle::bundleForClass("OrvexView"), NSBundle::mainBundle());

    auto plugin = NSBundle::bundleWithPath(bundle);
    NSBundle::registerBundleForClass("OrvexView", plugin);
    EXPECT_EQ(NSBundle::bundleForClass("OrvexView"), plugin);
    // A class without a registration falls back to the main bundle.
    EXPECT_EQ(NSBundle::bundleForClass("Unknown"), NSBundle::mainBundle());

    // The standard user defaults follow the main bundle's identifier.
    NSBundle::setMainBundle(plugin);
    EXPECT_EQ(foundation::NSUserDefaults::standardUserDefaults()->domainName(), "org.orvex.saver");
}

}  // namespace
