/*
 * Checks JSON reading and writing through two helpers that turn text into a Value and a Value back
 * into text. A failed read shows as a nil Value and a failed write as an empty optional, with the
 * reason in an optional error out-parameter. The tests cover how number kinds are chosen, which
 * texts and values are refused, and the exact bytes written. Options default to 0, under which the
 * top level must be an array or a dictionary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/NSJSONSerialization.h"

using namespace foundation;

namespace {

// Passes the bytes with their explicit length, so malformed UTF-8, a byte order mark and empty
// text reach the reader unchanged.
Value read(const std::string& text, std::shared_ptr<NSError>* error = nullptr, unsigned long options = 0) {
    return NSJSONSerialization::JSONObjectWithData(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                   text.size(), options, error);
}

// Gives std::nullopt when the value is refused, which keeps a refusal apart from any text. Callers
// that dereference the result at once rely on the write succeeding.
std::optional<std::string> write(const Value& value, unsigned long options = 0,
                                 std::shared_ptr<NSError>* error = nullptr) {
    auto bytes = NSJSONSerialization::dataWithJSONObject(value, options, error);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

TEST(NSJSONSerializationTest, ReadsEachJSONTypeAsTheMatchingValueKind) {
    Value v = read(R"({"s":"t\u00e9\n","i":-42,"big":18446744073709551615,"d":1.5,"e":1e2,"one":1.0,)"
                   R"("t":true,"f":false,"n":null,"a":[1,"x",{}],"o":{"k":[]}})");
    ASSERT_TRUE(v.dictionary());
    EXPECT_EQ(v["s"], Value("t\xc3\xa9\n"));
    EXPECT_EQ(v["i"].kind(), Value::Kind::Integer);
    EXPECT_EQ(*v["i"].integer(), -42);
    EXPECT_EQ(v["big"].kind(), Value::Kind::UnsignedInteger);
    EXPECT_EQ(v["d"].kind(), Value::Kind::Double);
    EXPECT_EQ(*v["e"].number(), 100.0);
    EXPECT_EQ(v["e"].kind(), Value::Kind::Double);
    EXPECT_EQ(v["one"].kind(), Value::Kind::Double);
    EXPECT_EQ(v["t"], Value(true));
    EXPECT_EQ(v["f"].kind(), Value::Kind::Bool);
    EXPECT_TRUE(v["n"].isNull());
    ASSERT_TRUE(v["a"].array());
    EXPECT_EQ(*v["a"].array(), (Value::Array{Value(1), Value("x"), Value(Value::Dictionary{})}));
    EXPECT_EQ(v["o"]["k"], Value(Value::Array{}));
}

TEST(NSJSONSerializationTest, NumbersBeyondSixtyFourBitsReadAsDoublesThroughTheGeneralReader) {
    Value v =
        read(R"({"big":123456789012345678901234567890,"low":-9223372036854775809,"k":{"k":"v","k":"w"}})");
    ASSERT_TRUE(v.dictionary());
    EXPECT_EQ(v["big"], Value(1.2345678901234568e29));
    EXPECT_EQ(v["low"].kind(), Value::Kind::Double);
    EXPECT_EQ(v["k"]["k"], Value("w"));
    std::shared_ptr<NSError> error;
    // 1e400 is beyond the largest double, about 1.8e308. It fails the whole read instead of
    // turning into infinity.
    EXPECT_TRUE(read("[1e400]", &error).isNil());
    EXPECT_TRUE(error);
    // The 23-digit number takes this text to the general reader, which must refuse 5000 nested
    // arrays as well.
    EXPECT_TRUE(
        read("[12345678901234567890123, " + std::string(5000, '[') + std::string(5000, ']') + "]").isNil());
}

// Integers from 2^63 to 2^64 - 1 are unsigned 64-bit numbers, as the platform keeps them, through
// either reader, and are written back with every digit.
TEST(NSJSONSerializationTest, IntegersBelowTwoToTheSixtyFourStayExact) {
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"9223372036854775808", 9223372036854775808u},
        {"12345678901234567890", 12345678901234567890u},
        {"18446744073709551615", 18446744073709551615u},
    };
    for (const auto& [text, number] : cases) {
        // The 30-digit neighbour does not fit in 64 bits and so brings in the general reader; the
        // empty string leaves the number alone in its array. Both runs must give the same first
        // item.
        for (std::string beside : {"", ",123456789012345678901234567890"}) {  // the general reader
            Value array = read("[" + text + beside + "]");
            ASSERT_TRUE(array.array()) << text << beside;
            const Value& item = array.array()->front();
            EXPECT_EQ(item.kind(), Value::Kind::UnsignedInteger) << text << beside;
            EXPECT_EQ(item.unsignedInteger(), number) << text << beside;
            EXPECT_EQ(item.description(), text);
            EXPECT_EQ(write(Value::Array{item}), "[" + text + "]");
            EXPECT_EQ(item, Value(number));
            // For 2^63 the neighbour is 2^63 - 1, and both round to the same double. Comparing the
            // two kinds through double would therefore call them equal.
            EXPECT_NE(item, Value(static_cast<long long>(number - 1)));
        }
    }
    // 2^63 - 1 is the last value that still fits the signed kind.
    EXPECT_EQ(read("[9223372036854775807]").array()->front().kind(), Value::Kind::Integer);
}

TEST(NSJSONSerializationTest, RepeatedKeyKeepsItsLastValueAndAByteOrderMarkIsSkipped) {
    EXPECT_EQ(read(R"({"k":1,"k":2})")["k"], Value(2));
    EXPECT_EQ(read("\xEF\xBB\xBF[7]"), Value(Value::Array{Value(7)}));
}

TEST(NSJSONSerializationTest, RefusesWhatIsNotJSONWithThePlatformsParseError) {
    // Besides plain syntax errors the list holds a byte that is not UTF-8, a lone surrogate escape
    // and a leading zero. The last five are well-formed JSON values, refused because their top
    // level is neither an array nor a dictionary.
    const char* refused[] = {
        "OK",    "",     " ", "{",        "[1,]", "{\"a\":1}x", "'a'", "[NaN]", "[\"\xff\"]", "[\"\\ud800\"]",
        "{a:1}", "[01]", "3", "\"text\"", "null", "true"};
    for (const char* text : refused) {
        // A fresh error for each text, so one left by an earlier refusal cannot satisfy the check.
        std::shared_ptr<NSError> error;
        EXPECT_TRUE(read(text, &error).isNil()) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(error->code(), 3840);
        EXPECT_EQ(error->localizedDescription(),
                  "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
}

TEST(NSJSONSerializationTest, FragmentsAreReadOnlyWhenAllowed) {
    EXPECT_EQ(read("3", nullptr, NSJSONReadingFragmentsAllowed), Value(3));
    // A JSON null that was read is a value (isNull), distinct from the nil Value that marks a
    // failed read (isNil).
    EXPECT_TRUE(read("null", nullptr, NSJSONReadingFragmentsAllowed).isNull());
}

TEST(NSJSONSerializationTest, DeepNestingFailsWithoutCrashing) {
    std::string deep(100000, '[');
    std::shared_ptr<NSError> error;
    // The brackets balance, so depth is the only ground for refusal. A reader that recursed once
    // per level without a limit could exhaust the stack.
    EXPECT_TRUE(read(deep + std::string(100000, ']'), &error).isNil());
    EXPECT_TRUE(error);
}

TEST(NSJSONSerializationTest, WritesCompactJSONAsThePlatformDoes) {
    Value info(Value::Dictionary{{"Title", "A \"b\"\\"},
                                 {"Link", "https://x.invalid/a"},
                                 {"SystemTime", 731340429.042},
                                 {"Count", 3},
                                 {"Whole", 2.0},
                                 {"Flag", true},
                                 {"Null", Value::null()},
                                 {"Absent", Value()},
                                 {"Articles", Value::Array{Value::Dictionary{{"t", "\x01\t\xc3\xa9"}}}}});
    // Keys come out in sorted order whatever order they were listed in. A nil member is written as
    // null, 2.0 as 2, a slash as \/, and é as its raw UTF-8 bytes, which need an ordinary literal
    // between the raw ones.
    EXPECT_EQ(*write(info), R"({"Absent":null,"Articles":[{"t":"\u0001\t)"
                            "\xc3\xa9"
                            R"("}],"Count":3,"Flag":true,"Link":"https:\/\/x.invalid\/a","Null":null,)"
                            R"("SystemTime":731340429.042,"Title":"A \"b\"\\","Whole":2})");
    EXPECT_EQ(*write(Value::Array{Value("a/b")}, NSJSONWritingWithoutEscapingSlashes), R"(["a/b"])");
    // What is written reads back as the same value.
    EXPECT_EQ(read(*write(info))["SystemTime"], Value(731340429.042));
}

TEST(NSJSONSerializationTest, RefusesValuesJSONCannotHold) {
    // The first six are wrapped in an array so that the element itself causes the refusal. The
    // last two fail as top-level values; a nil inside a dictionary, by contrast, is written as
    // null.
    const Value refused[] = {
        Value::Array{Value(std::nan(""))},
        Value::Array{Value(INFINITY)},
        Value::Array{Value::data({1, 2})},
        Value::Array{Value::date(0)},
        Value::Array{Value(std::make_shared<NSObject>())},
        Value::Array{Value("\xff")},
        Value("top-level text"),
        Value(),
    };
    for (const Value& value : refused) {
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(write(value, 0, &error)) << value.description();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    }
    EXPECT_EQ(*write(Value("x"), NSJSONWritingFragmentsAllowed), R"("x")");
}
