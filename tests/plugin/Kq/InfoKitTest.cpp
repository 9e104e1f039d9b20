/*
 * Checks how version and identity texts are read from a bundle's information dictionary and turned
 * into numbers. A helper writes a real bundle to a temporary folder and registers it under the
 * class names that InfoKit and BuildKit look up, so their lookups find the test's values. The
 * remaining tests call pure conversions for build numbers, dotted versions and system releases.
 * Numbers that cannot be read or do not fit give -1, and missing texts give an empty text or none,
 * depending on the accessor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kq/Classes/BuildKit.h"
#include "Kq/Classes/InfoKit.h"
#include "Kq/Classes/KqAppDelegate.h"
#include "Kq/Classes/KqShorthands.h"
#include "foundation/PropertyList.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

using foundation::NSBundle;
using foundation::Value;

namespace {

// A bundle with the given information dictionary, registered for InfoKit and BuildKit for one test.
class RegisteredBundle {
public:
    // The property list must be on disk before the bundle is opened. Registration is by class name
    // and holds for the whole process, so two of these objects should not be alive at once.
    RegisteredBundle(const std::string& folder, const Value::Dictionary& info) {
        std::filesystem::create_directories(folder + "/Contents");
        std::ofstream(folder + "/Contents/Info.plist", std::ios::binary | std::ios::trunc)
            << *foundation::PropertyList::fromValue(Value(info), nullptr)->xml(nullptr);
        bundle = NSBundle::bundleWithPath(folder);
        for (const char* name : {"InfoKit", "BuildKit"}) NSBundle::registerBundleForClass(name, bundle);
    }
    // Registering null takes the entry away again, so a later test does not find a bundle whose
    // folder is gone.
    ~RegisteredBundle() {
        for (const char* name : {"InfoKit", "BuildKit"}) NSBundle::registerBundleForClass(name, nullptr);
    }
    std::shared_ptr<NSBundle> bundle;
};

}  // namespace

TEST(InfoKitTest, ReadsTheVersionAndIdentityOfTheBundleThatHoldsIt) {
    orvex::test::TemporaryHome home;
    RegisteredBundle registered(home.path() + "/Kit.bundle",
                                {{"CFBundleShortVersionString", Value("2.3")},
                                 {"CFBundleVersion", Value("41")},
                                 {"CFBundleIdentifier", Value("org.orvex.kit")},
                                 {"NSHumanReadableCopyright", Value("© Orvex")}});
    EXPECT_EQ(InfoKit::bundleForClass(), registered.bundle);
    EXPECT_EQ(InfoKit::bundleShortVersionString(), "2.3");
    EXPECT_EQ(InfoKit::appVersion(), "2.3");
    EXPECT_EQ(InfoKit::bundleVersion(), "41");
    EXPECT_EQ(InfoKit::appBuild(), "41");
    EXPECT_EQ(InfoKit::bundleCompositeVersion(), "2.3 (41)");
    EXPECT_EQ(InfoKit::bundleVersionInt(), 41);
    EXPECT_EQ(InfoKit::bundleID(), "org.orvex.kit");
    EXPECT_EQ(InfoKit::infoHumanReadableCopyright(), "© Orvex");
    // The main bundle is the running program's and is not affected by the registration.
    EXPECT_EQ(InfoKit().bundleMain(), NSBundle::mainBundle());
    EXPECT_EQ(BuildKit().appVersion(), "2.3");
    // 2 x 100 + 3 x 10 + 0 = 230; the missing third component counts as zero.
    EXPECT_EQ(BuildKit().appVersionInteger(), 230);
    EXPECT_EQ(InfoKit::rawValue(InfoKit::InfoKey::humanReadableCopyright), "NSHumanReadableCopyright");
    // Shows that the delegate can be created and destroyed without any setup.
    [[maybe_unused]] KqAppDelegate delegate;
}

TEST(InfoKitTest, MissingOrNonTextValuesGiveTheEmptyTextOrNone) {
    orvex::test::TemporaryHome home;
    // The values are present but are a number and a flag, and neither is converted to text.
    RegisteredBundle registered(home.path() + "/Kit.bundle", {{"CFBundleShortVersionString", Value(3)},
                                                              {"CFBundleIdentifier", Value(true)}});
    // Both parts are empty, yet the space and the brackets remain.
    EXPECT_EQ(InfoKit::bundleCompositeVersion(), " ()");
    EXPECT_EQ(InfoKit::bundleVersionInt(), -1);
    EXPECT_EQ(InfoKit::bundleID(), std::nullopt);
    EXPECT_EQ(InfoKit::infoHumanReadableCopyright(), std::nullopt);
    EXPECT_EQ(BuildKit().appVersion(), "");
    EXPECT_EQ(BuildKit().appVersionInteger(), -1);
}

TEST(InfoKitTest, BuildNumbersReadAsStrictDecimalIntegers) {
    orvex::test::TemporaryHome home;
    struct Case {
        const char* build;
        std::int64_t expected;
    };
    int index = 0;
    // One sign and then digits up to the end of the text are accepted. Spaces, a second sign, a
    // lone sign, a point or trailing letters give -1, and so does a number too large for 64 bits.
    // A build of "-1" could not be told apart from a failure.
    for (const Case& test :
         {Case{"41", 41}, Case{"41a", -1}, Case{"+7", 7}, Case{" 7", -1}, Case{"", -1}, Case{"-3", -3},
          Case{"+-3", -1}, Case{"+", -1}, Case{"4.1", -1}, Case{"99999999999999999999", -1}}) {
        // Each case has a folder of its own, so no case can see the information dictionary of an
        // earlier one. The registration ends with each pass of the loop.
        RegisteredBundle registered(home.path() + "/Kit" + std::to_string(index++) + ".bundle",
                                    {{"CFBundleVersion", Value(test.build)}});
        EXPECT_EQ(InfoKit::bundleVersionInt(), test.expected) << '"' << test.build << '"';
    }
}

TEST(BuildKitTest, VersionIntegers) {
    struct Case {
        const char* version;
        std::int64_t expected;
    };
    // The result is first x 100 + second x 10 + third, with the later components capped at 9, so
    // 2.10 gives 200 + 90 = 290; a fourth is ignored. With several components, an unreadable or
    // negative first one counts as zero, but a lone component keeps its sign and must be readable:
    // -1.5 gives 50 and -2 gives -200. Overflow gives -1: 92233720368547758 x 100 still fits in 64
    // bits, and adding 10 for ".1" no longer does.
    for (const Case& test : {Case{"1.2.3", 123},
                             Case{"2.10", 290},
                             Case{"1.2.3.4", 123},
                             Case{"3", 300},
                             Case{"1.", 100},
                             Case{".5", 50},
                             Case{"x.2", 20},
                             Case{"-1.5", 50},
                             Case{"abc", -1},
                             Case{"", -1},
                             Case{"0", 0},
                             Case{"1.9.9", 199},
                             Case{"1.99.99", 199},
                             Case{"-2", -200},
                             Case{"12", 1200},
                             Case{"+7", 700},
                             Case{" 7", -1},
                             Case{"..", 0},
                             Case{"92233720368547759", -1},
                             Case{"92233720368547758", 9223372036854775800},
                             Case{"92233720368547758.1", -1},
                             Case{"-92233720368547759", -1},
                             Case{"92233720368547757.9.9", 9223372036854775799}}) {
        EXPECT_EQ(BuildKit::versionInteger(test.version), test.expected) << '"' << test.version << '"';
    }
    // The first component has a lower bound of zero and no cap at 9, whereas later ones are cut to
    // a single digit so that they cannot spill into the next place.
    EXPECT_EQ(BuildKit::normalizeVersionFirstComponent("-4"), 0);
    EXPECT_EQ(BuildKit::normalizeVersionFirstComponent("12"), 12);
    EXPECT_EQ(BuildKit::normalizeVersionSubcomponent("12"), 9);
    EXPECT_EQ(BuildKit::normalizeVersionSubcomponent("x"), 0);
}

TEST(SystemInfoTest, ReleaseNamesAndVersionTexts) {
    EXPECT_EQ(kq::OSNamesFromRawValue(14), kq::OSNames::mojave);
    EXPECT_EQ(kq::OSNamesFromRawValue(0), kq::OSNames::cheetah);
    EXPECT_EQ(kq::OSNamesFromRawValue(15), kq::OSNames::catalina);
    // The names cover 0 to 15, so these values lie just past each end, plus the most negative
    // integer, which must not wrap into the range.
    for (std::int64_t outside : {16L, -1L, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(kq::OSNamesFromRawValue(outside), std::nullopt) << outside;
    }
    EXPECT_EQ(kq::rawValue(kq::OSNames::snowLeopard), 6);
    EXPECT_EQ(kq::fullVersion({10, 15, 7}), "10.15.7");
    // The separator replaces both dots, and a patch number of zero is still written out.
    EXPECT_EQ(kq::getFullVersion({11, 6, 0}, "-"), "11-6-0");
}
