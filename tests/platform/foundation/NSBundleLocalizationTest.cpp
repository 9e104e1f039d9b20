/*
 * Checks how a bundle on disk chooses and reads its .lproj tables. The fixture writes an
 * Info.plist and tables for en, fr and pt-BR into a temporary home; a test then sets the user
 * locale, opens the bundle and looks up keys. A bundle object keeps the tables it has read, so a
 * changed file shows only through a newly opened bundle. The last test repeats one lookup from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/NSBundle.h"
#include "foundation/PropertyList.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"
#include "support/UserLocale.h"
#include "support/WriteFile.h"

using foundation::NSBundle;
using foundation::Value;

namespace {

using orvex::test::writeFile;

class NSBundleLocalizationTest : public ::testing::Test {
protected:
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture log;
    // Built from home, and resources from folder, so these members must stay in this order.
    std::string folder = home.path() + "/Orvex.saver";
    std::string resources = folder + "/Contents/Resources";

    void writeInfo(const std::optional<std::string>& developmentRegion) {
        Value::Dictionary info{{"CFBundleIdentifier", Value("org.orvex.saver")}};
        // With nullopt the key is left out altogether, which gives a bundle without a development
        // region.
        if (developmentRegion) info["CFBundleDevelopmentRegion"] = Value(*developmentRegion);
        writeFile(folder + "/Contents/Info.plist",
                  *foundation::PropertyList::fromValue(Value(info), nullptr)->xml(nullptr));
    }
    // Each call must give a bundle that reads its tables anew, even while an older one for the
    // same folder is alive; the test of repeated reading counts on it.
    std::shared_ptr<NSBundle> bundle() { return NSBundle::bundleWithPath(folder); }

    // The gaps in these tables carry the fallback tests: French has no kOK in Localizable, and
    // Brazilian Portuguese has nothing but kOK. The Alerts table is an XML property list under the
    // same .strings ending, so both formats get read.
    NSBundleLocalizationTest() {
        writeInfo("en");
        writeFile(resources + "/en.lproj/Localizable.strings", "\"%@ ago\" = \"%@ ago\";\n\"kOK\" = \"OK\";");
        writeFile(resources + "/fr.lproj/Localizable.strings", "\"%@ ago\" = \"il y a %@\";");
        writeFile(resources + "/pt-BR.lproj/Localizable.strings", "\"kOK\" = \"Confirmar\";");
        writeFile(resources + "/fr.lproj/Alerts.strings",
                  "<plist version=\"1.0\"><dict><key>kOK</key><string>D'accord</string></dict></plist>");
    }
};

TEST_F(NSBundleLocalizationTest, InformationKeysPreferTheLanguagesInfoPlistTable) {
    writeFile(resources + "/fr.lproj/InfoPlist.strings",
              "\"CFBundleIdentifier\" = \"org.orvex.fr\";\n\"CFBundleName\" = \"Économiseur\";");
    orvex::test::UserLocale french("fr_FR");
    EXPECT_EQ(Value("Économiseur"), bundle()->objectForInfoDictionaryKey("CFBundleName"));
    // infoDictionary gives Info.plist as written, and the name stands only in the French table.
    EXPECT_EQ(Value(), bundle()->infoDictionary()["CFBundleName"]);
    // The identifier names the settings: it is never taken from a translation.
    EXPECT_EQ("org.orvex.saver", bundle()->bundleIdentifier().value_or(""));
    orvex::test::UserLocale english("en_US");
    // Neither an English InfoPlist table nor Info.plist has the name, so nothing is left to
    // return.
    EXPECT_EQ(Value(), bundle()->objectForInfoDictionaryKey("CFBundleName"));
}

TEST_F(NSBundleLocalizationTest, ChoosesTheTableOfTheUserLanguageElseTheDevelopmentRegion) {
    struct Case {
        const char* locale;
        const char* key;
        const char* expected;
    };
    // The table is chosen first and the key looked up in that one alone. For fr_FR and kOK the
    // French table is chosen, lacks the key and gives back "kOK", although the English table has
    // "OK". For pt_PT no table fits, since pt-BR is another region's, so the development region's
    // en table is chosen and gives "OK".
    const Case cases[] = {
        {"fr_CA", "%@ ago", "il y a %@"},  // no fr-CA table: the language's
        {"fr_FR", "kOK", "kOK"},           // the French table lacks the key: the key itself
        {"pt_BR", "kOK", "Confirmar"},     // language and region
        {"pt_PT", "kOK", "OK"},            // no Portuguese table for Portugal: the development region's
        {"de_DE", "%@ ago", "%@ ago"},    {"en_US_POSIX", "kOK", "OK"},
    };
    for (const auto& c : cases) {
        orvex::test::UserLocale locale(c.locale);
        EXPECT_EQ(c.expected, bundle()->localizedStringForKey(c.key, "", "")) << c.locale;
    }
    orvex::test::UserLocale french("fr_FR");
    EXPECT_EQ("D'accord", bundle()->localizedStringForKey("kOK", "", "Alerts"));
}

TEST_F(NSBundleLocalizationTest, AMissingKeyGivesTheValueWhenOneIsGivenElseTheKey) {
    orvex::test::UserLocale locale("en_US");
    auto b = bundle();
    EXPECT_EQ("Fallback", b->localizedStringForKey("missing", "Fallback", ""));
    // An empty value counts as none given, and an empty table name means Localizable.
    EXPECT_EQ("missing", b->localizedStringForKey("missing", "", ""));
    EXPECT_EQ("missing", b->localizedStringForKey("missing", "", "NoSuchTable"));
    // An entry that is found wins over the value passed in.
    EXPECT_EQ("OK", b->localizedStringForKey("kOK", "Fallback", "Localizable"));
}

TEST_F(NSBundleLocalizationTest, WithoutADevelopmentRegionOnlyTheUserLanguageIsRead) {
    writeInfo(std::nullopt);
    orvex::test::UserLocale locale("de_DE");
    // The en table holds "OK" for this key, but with no development region named nothing leads a
    // German user to it.
    EXPECT_EQ("kOK", bundle()->localizedStringForKey("kOK", "", ""));
}

TEST_F(NSBundleLocalizationTest, ReadsEachTableOncePerBundleAndLanguage) {
    orvex::test::UserLocale locale("fr_FR");
    auto b = bundle();
    EXPECT_EQ("il y a %@", b->localizedStringForKey("%@ ago", "", ""));
    // Rewrites the file under a live bundle: b must go on answering from what it read, while a new
    // bundle sees the change.
    writeFile(resources + "/fr.lproj/Localizable.strings", "\"%@ ago\" = \"changed\";");
    EXPECT_EQ("il y a %@", b->localizedStringForKey("%@ ago", "", ""));
    EXPECT_EQ("changed", bundle()->localizedStringForKey("%@ ago", "", ""));
}

TEST_F(NSBundleLocalizationTest, ABrokenTableIsLoggedOnceAndGivesNoEntries) {
    // The value lacks its closing quote, so the whole table is unreadable and the lookup falls
    // back to the key.
    writeFile(resources + "/fr.lproj/Localizable.strings", "\"%@ ago\" = \"unfinished");
    orvex::test::UserLocale locale("fr_FR");
    auto b = bundle();
    EXPECT_EQ("%@ ago", b->localizedStringForKey("%@ ago", "", ""));
    // A second lookup must remember the failure; reading the file again would log a second line.
    EXPECT_EQ("%@ ago", b->localizedStringForKey("%@ ago", "", ""));
    ASSERT_EQ(1u, log.logLines().size());
    EXPECT_EQ("NSBundle: cannot read " + resources +
                  "/fr.lproj/Localizable.strings (a quoted text does not end on line 1)",
              log.logLines()[0]);
}

}  // namespace

namespace {

using NSBundleLocalizationConcurrencyTest = NSBundleLocalizationTest;

TEST_F(NSBundleLocalizationConcurrencyTest, LookupsFromManyThreadsShareOneReadingOfTheTable) {
    orvex::test::UserLocale locale("fr_FR");
    // No lookup happens before the threads start, so their first ones may compete to read the
    // table.
    auto b = bundle();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Wrong answers are counted in an atomic and checked once after the joins. The
                // threads hold b and wrong by reference, so they must be joined before either goes
                // out of scope.
                if (b->localizedStringForKey("%@ ago", "", "") != "il y a %@") ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
