/*
 * Runs a modal loop inside a manually driven run loop to see which work it takes, what it leaves
 * for the default mode, and how a stop passes through both levels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/NSRunLoop.h"
#include "support/ManualRunLoop.h"

using foundation::NSRunLoop;

namespace {

TEST(NSRunLoopModalTest, AModalRunTakesCommonModeWorkAndLeavesTheRestWaiting) {
    orvex::test::ManualRunLoop runLoop;
    auto& loop = runLoop.loop();
    std::vector<std::string> ran;
    bool done = false;
    loop.schedule(0, [&] { ran.push_back("perform"); });
    // Queued work runs in the modal mode, while the plain perform scheduled before it has to wait
    // for runDue below.
    loop.enqueue(
        [&] { ran.push_back(loop.currentMode() == NSRunLoop::Mode::ModalPanel ? "queued in modal" : "?"); });
    loop.scheduleInCommonModes(0, [&] {
        ran.push_back("common");
        loop.enqueue([&] { done = true; });
    });
    EXPECT_TRUE(loop.runModal([&] { return done; }));
    EXPECT_EQ((std::vector<std::string>{"queued in modal", "common"}), ran);
    EXPECT_EQ(NSRunLoop::Mode::Default, loop.currentMode());
    loop.runDue();
    EXPECT_EQ("perform", ran.back());
}

TEST(NSRunLoopModalTest, AStopEndsTheModalRunAndStaysForTheOuterOne) {
    orvex::test::ManualRunLoop runLoop;
    auto& loop = runLoop.loop();
    bool modalEnded = true, afterModal = false;
    loop.enqueue([&] {
        // Queued before the modal run begins, so the stop arrives inside it. The false result
        // tells a stop from a met condition.
        loop.enqueue([&] { loop.stop(); });
        modalEnded = loop.runModal([] { return false; });
        afterModal = true;
    });
    loop.run();  // returns at once after the modal run: the stop is still pending
    EXPECT_FALSE(modalEnded);
    EXPECT_TRUE(afterModal);
}

}  // namespace
