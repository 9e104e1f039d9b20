/*
 * Tests times and intervals counted in whole nanoseconds, and the deadlines built from them.
 * DispatchTime::now reads the run loop's clock, so a test sets or advances that clock instead of
 * sleeping. Arithmetic clamps at its ends rather than wrapping, and the distant future absorbs
 * whatever is added to it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "dispatch/DispatchQueue.h"
#include "dispatch/DispatchTime.h"
#include "support/ManualRunLoop.h"

using dispatch::DispatchQueue;
using dispatch::DispatchTime;
using dispatch::DispatchTimeInterval;

TEST(DispatchTimeTest, NowFollowsTheRunLoopClock) {
    orvex::test::ManualRunLoop run;
    run.clock().setNow(2.5);
    EXPECT_EQ(DispatchTime::now().uptimeNanoseconds(), 2'500'000'000u);
    // Comparing separate calls of now works because the clock stands still until the test moves
    // it.
    EXPECT_EQ(DispatchTime::now() + DispatchTimeInterval::seconds(2),
              DispatchTime::now() + DispatchTimeInterval::milliseconds(2000));
    EXPECT_LT(DispatchTime::now(), DispatchTime::now() + DispatchTimeInterval::nanoseconds(1));
}

TEST(DispatchTimeTest, AdditionSaturatesAtBothEnds) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // The factor of 1,000,000,000 would overflow 64 bits, so the count stops at the largest value;
    // the next line does the same at the smallest.
    EXPECT_EQ(DispatchTimeInterval::seconds(most).nanosecondCount(), most);
    EXPECT_EQ(DispatchTimeInterval::milliseconds(least).nanosecondCount(), least);
    EXPECT_EQ(DispatchTimeInterval::seconds(-3).nanosecondCount(), -3'000'000'000);

    const DispatchTime early(5);
    // 5 - 10 would be -5, and a time does not go below 0.
    EXPECT_EQ(early + DispatchTimeInterval::nanoseconds(-10), DispatchTime(0));
    EXPECT_EQ(early + DispatchTimeInterval::nanoseconds(least), DispatchTime(0));
    // The sum would pass the largest value by 6, and such a time counts as the distant future.
    EXPECT_TRUE(
        (DispatchTime(std::numeric_limits<std::int64_t>::max() - 3) + DispatchTimeInterval::nanoseconds(9))
            .isDistantFuture());
    EXPECT_TRUE((early + DispatchTimeInterval::never()).isDistantFuture());
    EXPECT_TRUE((DispatchTime::distantFuture() + DispatchTimeInterval::seconds(-1)).isDistantFuture());
}

TEST(DispatchTimeTest, AsyncAfterADeadlineRunsWhenItIsDue) {
    orvex::test::ManualRunLoop run;
    std::vector<int> ran;
    // Queued before the block that is due earlier, so the order in ran shows that due time decides
    // and not the order of calls.
    DispatchQueue::main().asyncAfter(DispatchTime::now() + DispatchTimeInterval::milliseconds(1500),
                                     [&] { ran.push_back(2); });
    DispatchQueue::main().asyncAfter(DispatchTime::now() + DispatchTimeInterval::seconds(1),
                                     [&] { ran.push_back(1); });
    DispatchQueue::main().asyncAfter(DispatchTime::distantFuture(), [&] { ran.push_back(9); });
    run.advance(0.999);
    EXPECT_TRUE(ran.empty());
    run.advance(0.001);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    run.advance(0.5);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The block for the distant future has not run and is not left pending either.
    EXPECT_EQ(run.loop().pendingCount(), 0u);
}
