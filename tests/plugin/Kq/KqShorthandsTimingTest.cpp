/*
 * Checks the timing helpers: deadlines computed from now, sleeps, and access to the user defaults.
 * Deadlines are compared exactly, which works only because a manual run loop holds the clock
 * still. Most sleeps go to a recording function instead of blocking, so that lengths of over an
 * hour can be tested.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Kq/Classes/KqShorthands.h"
#include "foundation/MicrosecondSleep.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using dispatch::DispatchTime;
using dispatch::DispatchTimeInterval;

TEST(KqTimingTest, DeadlinesFromEqualValuesAreEqualOnAFrozenClock) {
    orvex::test::ManualRunLoop run;
    run.clock().setNow(100.0);
    const DispatchTime now = DispatchTime::now();
    EXPECT_EQ(kq::seconds(0), now);
    EXPECT_EQ(kq::seconds(2), kq::milliseconds(2000));
    EXPECT_EQ(kq::seconds(2), kq::seconds(2.0));
    EXPECT_EQ(kq::seconds(2), kq::fromNow(DispatchTimeInterval::seconds(2)));
    EXPECT_EQ(kq::seconds(std::int64_t{-1}), now + DispatchTimeInterval::seconds(-1));

    struct Case {
        double seconds;
        std::int64_t milliseconds;
    };
    // Fractions are cut to whole milliseconds towards zero: 1.9999 s is 1999.9 ms and becomes
    // 1999, and -0.0015 s becomes -1, where rounding down would give -2.
    for (const Case& test : {Case{1.9999, 1999}, Case{0.0015, 1}, Case{-0.0015, -1}, Case{2.5, 2500}}) {
        EXPECT_EQ(kq::seconds(test.seconds), now + DispatchTimeInterval::milliseconds(test.milliseconds))
            << test.seconds;
    }
}

TEST(KqTimingTest, DoubleDeadlinesOutOfRangeHaveADefinedAnswer) {
    orvex::test::ManualRunLoop run;
    run.clock().setNow(1.0);
    const DispatchTime now = DispatchTime::now();
    // NaN counts as no delay, values too large become the distant future, and minus infinity
    // becomes time 0. Converting such doubles straight to an integer would be undefined behaviour
    // in C++.
    EXPECT_EQ(kq::seconds(std::numeric_limits<double>::quiet_NaN()), now);
    EXPECT_TRUE(kq::seconds(std::numeric_limits<double>::infinity()).isDistantFuture());
    EXPECT_TRUE(kq::seconds(1e300).isDistantFuture());
    EXPECT_EQ(kq::seconds(-std::numeric_limits<double>::infinity()), DispatchTime(0));
    EXPECT_TRUE(kq::milliseconds(std::numeric_limits<std::int64_t>::max()).isDistantFuture());
}

class KqSleepTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::MicrosecondSleep::setSleeper([this](std::uint32_t us) { slept.push_back(us); });
    }
    // The installed function captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { foundation::MicrosecondSleep::setSleeper(nullptr); }
    std::vector<std::uint32_t> slept;
};

TEST_F(KqSleepTest, SleepsGoThroughTheMicrosecondSleepWithinItsRange) {
    orvex::test::LogCapture capture;
    // A 32-bit count of microseconds ends at 4,294,967,295. So 4294 whole seconds and 4,294,967
    // whole milliseconds are the longest sleeps that fit, and they pass unchanged and unlogged.
    kq::sleepSeconds(4294);
    kq::sleepMiliseconds(4'294'967);
    kq::sleepSeconds(0);
    kq::sleepMiliseconds(3);
    EXPECT_EQ(slept, (std::vector<std::uint32_t>{4'294'000'000u, 4'294'967'000u, 0, 3000}));
    EXPECT_TRUE(capture.logLines().empty());

    slept.clear();
    // Out-of-range lengths are clamped, not wrapped: negative ones to 0, and 5000 s to 4294 s.
    // Each of the four calls logs one line.
    kq::sleepSeconds(-2);
    kq::sleepSeconds(5000);
    kq::sleepMiliseconds(-1);
    kq::sleepMiliseconds(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(slept, (std::vector<std::uint32_t>{0, 4'294'000'000u, 0, 4'294'967'000u}));
    EXPECT_EQ(capture.logLines().size(), 4u);
}

TEST(KqTimingTest, AShortRealSleepReturns) {
    // This test does not use the fixture, so no recording function is installed and the thread
    // really sleeps.
    kq::sleepMiliseconds(1);
    kq::sleepSeconds(0);
}

TEST(KqTimingTest, UserDefaultsAreTheStandardOnesNotTheScreenSaversDomain) {
    orvex::test::TemporaryHome home;
    // The defaults are reset after the temporary home is set up, and again at the end while it
    // still exists.
    foundation::NSUserDefaults::resetForTesting();
    EXPECT_EQ(kq::userDefaults(), foundation::NSUserDefaults::standardUserDefaults());
    auto saver = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.Orvex");
    kq::userDefaults()->setObject(foundation::Value("written"), "KqTimingKey");
    EXPECT_EQ(foundation::NSUserDefaults::standardUserDefaults()->stringForKey("KqTimingKey"), "written");
    // The key went to the standard defaults, so it must not show up in the screen saver module's
    // own domain.
    EXPECT_TRUE(saver->objectForKey("KqTimingKey").isNil());
    foundation::NSUserDefaults::resetForTesting();
}
