/*
 * Runs a Stopwatch on a clock moved by hand and compares both the printed lines and the state it
 * keeps. A test calls `wait` to advance the clock and then takes a lap, whose line shows the
 * running total, the lap's number and length, its label, a marker and the ratio to the lap before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kq/Classes/Stopwatch.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/UserLocale.h"

using Lines = std::vector<std::string>;

namespace {

// Lap times are multiples of 1/16 s, exact in binary at the clock's magnitude.
class StopwatchTest : public ::testing::Test {
protected:
    // Members are built in this order and before the test body, so the number format and the clock
    // are settled when a Stopwatch reads its start time.
    orvex::test::UserLocale locale_{"en_US"};
    orvex::test::ManualRunLoop runLoop_;
    orvex::test::LogCapture capture_;
    void wait(double seconds) { runLoop_.clock().advance(seconds); }
};

}  // namespace

TEST_F(StopwatchTest, PrintsTotalLapMarkerAndRatio) {
    Stopwatch watch;
    wait(0.5);
    watch.lap("A", 3);
    wait(0.25);
    watch.lap();
    wait(0.25);
    watch.addLap("same");
    wait(0.625);
    watch.addLap("long");
    wait(0.5);
    watch.addLap("mid");
    wait(6.25);
    watch.lap("big", 1);
    // Lap 3 equals the shortest so far and gets no marker: a new extreme must be strictly beyond
    // the old one. The last line rounds ties to even, 6.25 to 6.2 and the ratio 12.5 to 12.
    EXPECT_EQ(capture_.outputLines(), (Lines{
                                          "\u23F1- 0.500, Lap 1: 0.500 A  \U0001F534(max) ",
                                          "\u23F1- 0.750, Lap 2: 0.250   \U0001F7E2(min) 0.5x",
                                          "\u23F1- 1.000, Lap 3: 0.250 same   1x",
                                          "\u23F1- 1.625, Lap 4: 0.625 long  \U0001F534(max) 2.5x",
                                          "\u23F1- 2.125, Lap 5: 0.500 mid   0.8x",
                                          "\u23F1- 8.4, Lap 6: 6.2 big  \U0001F534(max) 12x",
                                      }));
    // `laps` is the number of the next lap, so it is one more than the laps taken.
    EXPECT_EQ(watch.laps, 7);
    EXPECT_EQ(watch.intervals, (std::vector<double>{0.5, 0.25, 0.25, 0.625, 0.5, 6.25}));
    EXPECT_EQ(watch.lastLapTime, 6.25);
}

TEST_F(StopwatchTest, PutsTheTitleBeforeTheLabel) {
    Stopwatch named("Load");
    Stopwatch untitled("");
    wait(0.0123);
    named.lap("A", 3);
    untitled.lap("A", 3);
    EXPECT_EQ(capture_.outputLines(), (Lines{"\u23F1- 0.012, Lap 1: 0.012 Load A  \U0001F534(max) ",
                                             "\u23F1- 0.012, Lap 1: 0.012 A  \U0001F534(max) "}));
}

TEST_F(StopwatchTest, MutedLapsAdvanceTheStateAndPrintNothing) {
    Stopwatch watch;
    wait(0.5);
    // This lap prints nothing although the watch is not muted, and it leaves `isMuted` alone.
    watch.silentLap();
    EXPECT_FALSE(watch.isMuted);
    watch.mute();
    wait(0.25);
    watch.lap();
    EXPECT_TRUE(capture_.outputLines().empty());
    EXPECT_EQ(watch.laps, 3);
    EXPECT_EQ(watch.intervals, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(watch.lastLap, runLoop_.clock().date());
    wait(1);
    watch.lapUnmuted();
    EXPECT_TRUE(watch.isMuted);
    // The total and the ratio count the unprinted laps: 0.5 + 0.25 + 1 = 1.75, and 1 / 0.25 = 4.
    EXPECT_EQ(capture_.outputLines(), (Lines{"\u23F1- 1.750, Lap 3: 1.000   \U0001F534(max) 4x"}));
}

TEST_F(StopwatchTest, ResetRestartsTheCountButKeepsTheHistory) {
    Stopwatch watch;
    wait(1);
    watch.lap();
    wait(2);
    watch.lap();
    wait(5);
    watch.reset();
    wait(0.5);
    watch.lap();
    // The five seconds before the reset belong to no lap. Marker and ratio still look at the old
    // laps: 0.5 is below 1 and 2, and 0.5 / 2 = 0.25 shows as 0.2.
    EXPECT_EQ(capture_.outputLines().back(), "\u23F1- 0.500, Lap 1: 0.500   \U0001F7E2(min) 0.2x");
    EXPECT_EQ(watch.intervals.size(), 3u);
}

TEST_F(StopwatchTest, ShowsWholeMillisecondsWhenAsked) {
    Stopwatch watch(true);
    wait(10);
    watch.lap();
    wait(0.25);
    watch.lap("", 4);
    // Milliseconds show three decimals fewer than seconds would, so 4 leaves one. The ratio 0.25 /
    // 10 = 0.025 rounds down to 0.
    EXPECT_EQ(capture_.outputLines(), (Lines{"\u23F1- 10000, Lap 1: 10000   \U0001F534(max) ",
                                             "\u23F1- 10250.0, Lap 2: 250.0   \U0001F7E2(min) 0x"}));
}

// After a lap of no length there is nothing to divide by: the next line carries no ratio, whatever
// its own length.
TEST_F(StopwatchTest, ALapAfterALapOfNoLengthHasNoRatio) {
    Stopwatch watch;
    watch.lap("zero", 3);
    watch.lap("zero again", 3);
    wait(0.5);
    watch.lap("after", 3);
    wait(0.25);
    watch.lap("then", 3);
    EXPECT_EQ(capture_.outputLines(), (Lines{
                                          "\u23F1- 0.000, Lap 1: 0.000 zero   ",
                                          "\u23F1- 0.000, Lap 2: 0.000 zero again   ",
                                          "\u23F1- 0.500, Lap 3: 0.500 after  \U0001F534(max) ",
                                          "\u23F1- 0.750, Lap 4: 0.250 then   0.5x",
                                      }));
}
