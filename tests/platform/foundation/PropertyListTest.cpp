#include <gtest/gtest.h>

#include <string>

#include "foundation/PropertyList.h"

using namespace foundation;

// libplist writes every 64-bit integer as a signed one: an unsigned number above the signed range
// (from JSON, say) must reach a list as a number near it, never as a negative one.
TEST(PropertyListTest, UnsignedNumbersAboveTheSignedRangeAreWrittenAsTheirNearestReal) {
    const Value list(Value::Array{Value(12345678901234567890ull), Value(9223372036854775807ll)});
    std::string reason;
    auto tree = PropertyList::fromValue(list, &reason);
    ASSERT_TRUE(tree) << reason;
    for (auto written : {tree->xml(&reason), tree->binary(&reason)}) {
        ASSERT_TRUE(written) << reason;
        auto read = PropertyList::parse(*written, &reason);
        ASSERT_TRUE(read) << reason;
        const Value back = read->toValue();
        ASSERT_TRUE(back.array());
        ASSERT_EQ(back.array()->size(), 2u);
        EXPECT_EQ(back.array()->at(0), Value(1.2345678901234567e19)) << back.description();
        EXPECT_EQ(back.array()->at(1).kind(), Value::Kind::Integer);
        EXPECT_EQ(back.array()->at(1), Value(9223372036854775807ll)) << back.description();
    }
}
