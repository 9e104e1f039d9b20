#include <gtest/gtest.h>

#include "View/RefusalLog.h"
#include "support/LogCapture.h"

// A peer repeating a bad reply twice a second gets one line a minute per kind of refusal, each telling
// how many went unsaid since the last.
TEST(RefusalLog, LogsTheFirstOfEachKindThenOneLineAMinute) {
    orvex::test::LogCapture logs;
    RefusalLog refusals;
    const struct {
        double at;
        const char* kind;
        const char* line;
    } steps[] = {{0.0, "slow", "slow 1"},  {0.5, "slow", "slow 2"},  {1.0, "long", "long 1"},
                 {59.5, "slow", "slow 3"}, {60.0, "slow", "slow 4"}, {60.5, "slow", "slow 5"},
                 {200.0, "long", "long 2"}};
    for (const auto& step : steps) refusals.refuse(step.kind, step.line, step.at);
    EXPECT_EQ(
        logs.logLines(),
        (std::vector<std::string>{"slow 1", "long 1", "slow 4 (2 more since the last such line)", "long 2"}));
}
