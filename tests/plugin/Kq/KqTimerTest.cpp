#include <gtest/gtest.h>

#include "Kq/Classes/KqTimer.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"

class KqTimerTest : public ::testing::Test {
protected:
    // The action captures the fixture and only counts, so a test can tell a single firing from
    // several.
    std::shared_ptr<KqTimer> make(std::int64_t seconds, bool repeats = false) {
        return KqTimer::init(seconds, repeats, [this] { ++fired; });
    }
    orvex::test::ManualRunLoop run;
    int fired = 0;
};

TEST_F(KqTimerTest, ALengthOfZeroFiresDuringCreationAndSchedulesNoPoll) {
    // A length of 0 fires at once and only once, even with repeats set; no poll is left that could
    // fire it again.
    auto timer = make(0, true);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(run.loop().pendingCount(), 0u);
    EXPECT_EQ(timer->repeats, true);
    run.advance(5);
    EXPECT_EQ(fired, 1);
}

TEST_F(KqTimerTest, FiresOnceAtThePollThatFindsTheLengthReached) {
    // Only a weak reference is kept. The timer lives on through its pending poll and is freed once
    // it has fired and no poll remains.
    std::weak_ptr<KqTimer> watched = make(3);
    EXPECT_FALSE(watched.expired()) << "the pending poll holds the timer";
    run.advance(2.999);
    EXPECT_EQ(fired, 0);
    run.advance(0.001);
    EXPECT_EQ(fired, 1);
    run.advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(run.loop().pendingCount(), 0u);
    EXPECT_TRUE(watched.expired());
}

TEST_F(KqTimerTest, PausedTimeDoesNotCountAndPollsGoOn) {
    auto timer = make(3);
    run.advance(1.5);
    timer->pause();
    EXPECT_EQ(timer->isRunning, false);
    EXPECT_DOUBLE_EQ(timer->runningTime(), 1.5);
    EXPECT_EQ(timer->unpausedTime(), 0.0);
    run.advance(10);
    EXPECT_DOUBLE_EQ(timer->runningTime(), 1.5);
    // A paused timer goes on polling, which is how it notices later that it was resumed.
    EXPECT_EQ(run.loop().pendingCount(), 1u);
    timer->resume();
    run.advance(1.499);  // the poll at 13 s of clock time is the first with 3 s of running time
    EXPECT_EQ(fired, 0);
    run.advance(0.001);
    EXPECT_EQ(fired, 1);
}

TEST_F(KqTimerTest, PauseAndResumeAreOneToggle) {
    auto timer = make(10);
    // Either call flips the state, so resume on a running timer pauses it, and the following pause
    // starts it again.
    timer->resume();
    EXPECT_EQ(timer->isRunning, false);
    timer->pause();
    EXPECT_EQ(timer->isRunning, true);
    run.advance(0.25);
    EXPECT_DOUBLE_EQ(timer->unpausedTime(), 0.25);
    timer->cancel();
}

TEST_F(KqTimerTest, CancellingOrResettingNeverFiresAndEndsTheChain) {
    for (bool viaReset : {false, true}) {
        fired = 0;
        std::weak_ptr<KqTimer> watched;
        {
            auto timer = make(5);
            watched = timer;
            run.advance(1.2);
            viaReset ? timer->reset() : timer->cancel();
            EXPECT_TRUE(timer->hasFinished()) << "a reset timer has a length of 0";
            EXPECT_EQ(timer->seconds, 0u);
            EXPECT_EQ(timer->isRunning, false);
            run.advance(3);
            // Even a poll made by hand neither fires a cancelled or reset timer, though
            // hasFinished is true, nor schedules another.
            timer->autofireTimerNotification(1000);
        }
        EXPECT_EQ(fired, 0) << viaReset;
        EXPECT_EQ(run.loop().pendingCount(), 0u);
        EXPECT_TRUE(watched.expired());
    }
}

TEST_F(KqTimerTest, StartAfterTheChainEndedWaitsForACallerToPoll) {
    auto timer = make(1);
    run.advance(1);
    ASSERT_EQ(fired, 1);
    // start sets the length and the running state but schedules no poll. After 5 s the timer has
    // finished, yet it fires only when a caller polls.
    timer->start(5);
    EXPECT_EQ(timer->isRunning, true);
    run.advance(5);
    EXPECT_TRUE(timer->hasFinished());
    EXPECT_EQ(fired, 1);
    timer->autofireTimerNotification(1000);
    EXPECT_EQ(fired, 2);

    timer->cancel();
    timer->start(std::uint64_t{2});
    // This poll comes too early to fire but starts the chain again, so the firing after 2 s needs
    // no further call.
    timer->autofireTimerNotification(500);
    run.advance(2);
    EXPECT_EQ(fired, 3) << "start() after cancel() counts down again";
}

TEST_F(KqTimerTest, ARepeatingTimerKeepsRepeatingUntilCancelled) {
    auto timer = make(2, true);
    // With a length of 2 s, the 6 s hold three rounds, each firing at its end.
    run.advance(6);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(timer->repeats, true);
    timer->cancel();
    run.advance(6);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(run.loop().pendingCount(), 0u);
}

TEST_F(KqTimerTest, ANegativeLengthIsLoggedAndStartsAtZero) {
    orvex::test::LogCapture capture;
    auto timer = make(-4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->seconds, 0u);
    // Checked before the second negative start, so the one line belongs to creating the timer with
    // -4, which is treated as length 0 and fires at once.
    EXPECT_EQ(capture.logLines().size(), 1u);
    timer->start(-1);
    EXPECT_EQ(timer->seconds, 0u);
}

TEST_F(KqTimerTest, EmptiedFieldsCountAsZeroAndStopped) {
    auto timer = make(10);
    timer->cancel();
    timer->seconds.reset();
    timer->timePassed.reset();
    timer->isRunning.reset();
    timer->lastStart.reset();
    EXPECT_EQ(timer->runningTime(), 0.0);
    EXPECT_TRUE(timer->hasFinished());
    // An empty isRunning counts as stopped, so the toggle turns it to true.
    timer->pause();
    EXPECT_EQ(timer->isRunning, true);
}

// A timer made to run again after a cancel counts down for the caller's own poll, and the chain the
// cancel ended stays ended: it neither fires nor doubles the caller's chain.
TEST_F(KqTimerTest, ACancelledTimerRunAgainFiresAtTheCallersPoll) {
    enum class Rearm { resume, pause, start };
    for (Rearm rearm : {Rearm::resume, Rearm::pause, Rearm::start}) {
        fired = 0;
        auto timer = make(5);
        run.advance(1);
        timer->cancel();
        if (rearm == Rearm::start) {
            timer->start(2);
        } else {
            timer->seconds = 2;
            rearm == Rearm::resume ? timer->resume() : timer->pause();
        }
        timer->autofireTimerNotification(1000);
        EXPECT_EQ(timer->isRunning, true);
        run.advance(1.999);
        EXPECT_EQ(fired, 0) << static_cast<int>(rearm);
        run.advance(0.001);
        EXPECT_EQ(fired, 1) << static_cast<int>(rearm);
        run.advance(10);
        EXPECT_EQ(fired, 1) << static_cast<int>(rearm);
        EXPECT_EQ(run.loop().pendingCount(), 0u);
    }
}
