#include <gtest/gtest.h>

#include <filesystem>

#include "Model/Settings.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"
#include "support/WriteFile.h"

using foundation::NSBundle;
using foundation::NSUserDefaults;
using foundation::Value;

namespace {

// A bundle that holds the settings class and names no module domain: its Info.plist has no
// identifier, or an empty one.
std::shared_ptr<NSBundle> bundleWithInfo(const std::string& folder, const std::string& identifierEntry) {
    orvex::test::writeFile(folder + "/Contents/Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict>" +
                               identifierEntry +
                               "<key>CFBundleShortVersionString</key><string>1.0</string></dict></plist>\n");
    return NSBundle::bundleWithPath(folder);
}

// Without a module domain the settings live in the application's own domain: kept across a restart
// and the same for every use, so what the sheet stores is what the view reads.
TEST(SettingsTest, ABundleWithoutAnIdentifierKeepsItsSettingsInTheApplicationsDomain) {
    const std::vector<std::pair<const char*, std::string>> bundles{
        {"no identifier", ""},
        {"an empty identifier", "<key>CFBundleIdentifier</key><string></string>"},
    };
    for (const auto& [label, entry] : bundles) {
        SCOPED_TRACE(label);
        orvex::test::TemporaryHome home;
        orvex::test::LogCapture log;
        NSUserDefaults::resetForTesting();
        auto bundle = bundleWithInfo(home.path() + "/Orvex.saver", entry);
        ASSERT_TRUE(bundle);
        NSBundle::registerBundleForClass("Settings", bundle);

        Settings::shared().screenSaverDefaults()->setObject(Value("/home/u/Clock.qtz"), "Active File Path");
        EXPECT_EQ(Settings::shared().screenSaverDefaults()->stringForKey("Active File Path"),
                  "/home/u/Clock.qtz");
        ASSERT_TRUE(Settings::shared().screenSaverDefaults()->synchronize());
        ASSERT_TRUE(Settings::shared().selectedOrvexItem());
        EXPECT_EQ(Settings::shared().selectedOrvexItem()->filename(), "Clock.qtz");

        NSUserDefaults::resetForTesting();  // as the next start
        EXPECT_EQ(Settings::shared().screenSaverDefaults()->stringForKey("Active File Path"),
                  "/home/u/Clock.qtz");
        EXPECT_EQ(Settings::shared().screenSaverDefaults()->domainName(),
                  NSUserDefaults::standardUserDefaults()->domainName());
        NSUserDefaults::resetForTesting();
    }
}

}  // namespace
