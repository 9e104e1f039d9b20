/*
 * Checks the run loop and its timers, mostly on a clock that moves only when a test advances it.
 * Tests schedule work, move time with advance or drain what is due with runDue, then compare the
 * recorded order. The last three deal with real threads and with stop, using waitFor and run.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "support/ManualRunLoop.h"

using foundation::NSTimer;

namespace {

class NSRunLoopTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop run;
    std::vector<std::string> order;
    void note(const std::string& what) { order.push_back(what + "@" + std::to_string(run.clock().now())); }
};

TEST_F(NSRunLoopTest, RunsSameDeadlineWorkInSchedulingOrderAndDelaysInTimeOrder) {
    run.loop().schedule(0.5, [&] { note("half"); });
    run.loop().enqueue([&] { note("a"); });
    run.loop().schedule(0.0, [&] { note("b"); });
    run.loop().schedule(0.5, [&] { note("half2"); });
    run.loop().schedule(0.2, [&] {
        note("fifth");
        // A zero delay counts from the time of the running callback, so this is due at 0.2 and
        // runs before the work waiting for 0.5.
        run.loop().schedule(0.0, [&] { note("nested"); });
    });
    run.runDue();
    EXPECT_EQ(order, (std::vector<std::string>{"a@0.000000", "b@0.000000"}));
    run.advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"a@0.000000", "b@0.000000", "fifth@0.200000",
                                               "nested@0.200000", "half@0.500000", "half2@0.500000"}));
    EXPECT_DOUBLE_EQ(run.clock().now(), 1.0);
}

TEST_F(NSRunLoopTest, CancelledWorkDoesNotRun) {
    auto token = run.loop().schedule(1.0, [&] { note("cancelled"); });
    // Only the address matters: it is the key by which cancelPerforms finds the work.
    int target = 0;
    run.loop().schedule(
        1.0, [&] { note("perform"); }, &target);
    run.loop().schedule(1.0, [&] { note("kept"); });
    run.loop().cancel(token);
    run.loop().cancelPerforms(&target);
    run.advance(2.0);
    EXPECT_EQ(order, (std::vector<std::string>{"kept@1.000000"}));
}

TEST_F(NSRunLoopTest, PendingPerformHoldsItsTargetUntilItRuns) {
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> weak = target;
    // The closure owns a copy of the pointer and is the sole owner after the reset below. The
    // target must live at 2.9 and be gone at 3.1, so the loop has to destroy the closure once it
    // has run.
    run.loop().schedule(3.0, [target] { (void)*target; });
    target.reset();
    run.advance(2.9);
    EXPECT_FALSE(weak.expired());
    run.advance(0.2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(NSRunLoopTest, RepeatingTimerFiresOnItsGridUntilInvalidated) {
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(300.0, true, [&](NSTimer&) {
        ++fired;
        note("tick");
    });
    run.advance(299.0);
    EXPECT_EQ(fired, 0);
    run.advance(1.0);
    EXPECT_EQ(fired, 1);
    // Moves from 300 to 900 in one step, which must fire at both 600 and 900 rather than once.
    run.advance(600.0);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(order.back(), "tick@900.000000");
    timer->invalidate();
    run.advance(900.0);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(NSRunLoopTest, OneShotTimerFiresOnceAndInvalidatesItself) {
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer&) { ++fired; });
    run.advance(5.0);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(NSRunLoopTest, WaitUntilRunsWorkPostedFromAnotherThreadWithoutMovingTheClock) {
    bool done = false;
    std::thread worker([&] { run.loop().enqueue([&] { done = true; }); });
    // A failed expectation does not leave the test, so the join below is still reached; destroying
    // a joinable thread would end the process.
    EXPECT_TRUE(run.waitFor([&] { return done; }));
    worker.join();
    EXPECT_DOUBLE_EQ(run.clock().now(), 0.0);
}

TEST_F(NSRunLoopTest, RunSeesAStopBetweenTurnsOfWorkThatKeepsSchedulingMore) {
    // A flood of hand-offs, each scheduling the next for now: the stop asked for by the first must end
    // the run after its turn, not after the flood (which a bound keeps finite here).
    constexpr int kFlood = 1000000;
    int ran = 0;
    std::function<void()> next = [&] {
        if (ran++ == 0) run.loop().stop();
        if (ran < kFlood) run.loop().enqueue(next);
    };
    run.loop().enqueue(next);
    run.loop().run();
    EXPECT_LT(ran, 10);
    // Work may still be queued that refers to ran and next, locals that end before the fixture
    // does, so the loop is reset while they exist.
    run.loop().reset();
}

TEST_F(NSRunLoopTest, AStopAskedForBeforeTheRunEndsItAfterItsFirstTurn) {
    // As a stop that arrives while a program waits for something before its run (a signal during
    // start-up): the run that follows does the work that is due, then ends.
    bool waited = run.waitFor([&] {
        run.loop().stop();
        return true;
    });
    // Must come before the thread starts, since a failed assertion returns from the test at once.
    ASSERT_TRUE(waited);
    bool due = false;
    run.loop().enqueue([&] { due = true; });
    // Were the stop lost, the run would go on for ever: a rescue ends it, and says so.
    std::mutex mutex;
    std::condition_variable ended;
    bool returned = false, rescued = false;
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        // Gives false only if 30 seconds pass with returned still unset; an early or spurious
        // wake-up goes back to waiting.
        if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) {
            rescued = true;
            run.loop().stop();
        }
    });
    run.loop().run();
    {
        // Setting the flag under the mutex keeps the rescue thread from missing the notification
        // between testing the flag and going to sleep.
        std::lock_guard lock(mutex);
        returned = true;
    }
    ended.notify_one();
    rescue.join();
    // Read without the lock, as the join has already ended the only thread that writes it.
    EXPECT_FALSE(rescued);
    EXPECT_TRUE(due);
}

}  // namespace
