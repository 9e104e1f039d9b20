/*
 * Checks that NSExpression works out plain arithmetic and refuses anything else, returning null
 * and logging one line for each refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/NSExpression.h"
#include "support/LogCapture.h"

using namespace foundation;

TEST(NSExpressionTest, EvaluatesArithmetic) {
    struct Case {
        std::string format;
        double value;
    };
    // Powers group from the right, so 2 ** 3 ** 2 is 2 ** 9 = 512 and not 64, while minus and
    // division group from the left. Whole numbers divide as doubles: 7 / 2 is 3.5.
    const std::vector<Case> cases = {
        {"1 + 2", 3},         {"2 + 3 * 4", 14}, {"(2 + 3) * 4", 20}, {"7 / 2", 3.5},
        {"2 ** 3 ** 2", 512}, {"10 - 4 - 3", 3}, {"-(1.5e1)", -15},   {".5 + 1.", 1.5},
        {"  42  ", 42},       {"8 / 4 / 2", 1},  {"+3", 3},           {"2*-3", -6},
    };
    for (const auto& c : cases) {
        auto expression = NSExpression::expressionWithFormat(c.format);
        ASSERT_NE(expression, nullptr) << c.format;
        EXPECT_EQ(expression->expressionValueWithObject().number(), c.value) << c.format;
        EXPECT_EQ(expression->expressionFormat(), c.format);
    }
    // Division by zero is not an error; it gives infinity.
    EXPECT_TRUE(std::isinf(*NSExpression::expressionWithFormat("1/0")->expressionValueWithObject().number()));
}

TEST(NSExpressionTest, RefusesEverythingButArithmeticWithALoggedLine) {
    orvex::test::LogCapture logs;
    const std::vector<std::string> refused = {
        "",        "1 +",
        "(1",      "1)",
        "abs(-1)", "FUNCTION(1, 'exit:')",
        "$x + 1",  "'text'",
        "%@",      "1 2",
        "self",    "now()",
        "a.b",     std::string(1000, '(') + "1" + std::string(1000, ')'),
    };
    for (const auto& format : refused)
        EXPECT_EQ(NSExpression::expressionWithFormat(format), nullptr) << format;
    EXPECT_EQ(logs.logLines().size(), refused.size());
    EXPECT_EQ(logs.countLog("Unable to parse the format string \"abs(-1)\""), 1u);

    // Correct arithmetic without a single bracket, yet refused for its size: the limit covers long
    // chains as well as deep nesting.
    std::string chain = "1";
    for (int i = 0; i < 20000; ++i) chain += "+1";
    EXPECT_EQ(NSExpression::expressionWithFormat(chain), nullptr);
}
