/*
 * Checks how the display number is read from a screen's device description, as an unsigned 32-bit
 * number and as text. Each case builds a screen around one description and compares three readers
 * on it, which do not accept the same values.
 */
#include <gtest/gtest.h>

#include "Kq/Classes/KqScreen.h"

using appkit::NSMakeRect;
using foundation::Value;

namespace {

appkit::NSScreen screenWith(Value description) {
    return appkit::NSScreen(NSMakeRect(0, 0, 1920, 1080), description);
}

TEST(KqScreenTest, DisplayNumberIsReadExactlyFromTheDeviceDescription) {
    // The two results can differ: text is present for any numeric entry, while displayID also
    // needs a whole number that fits 32 unsigned bits.
    struct Case {
        const char* what;
        Value description;
        std::optional<std::uint32_t> displayID;
        std::optional<std::string> text;
    };
    const auto numbered = [](Value number) {
        return Value(Value::Dictionary{{"NSScreenNumber", number}, {"NSDeviceSize", Value("1920x1080")}});
    };
    // The upper edge is 4294967295, which passes; 4294967296 keeps its text but has no displayID.
    // The string "2" gives neither, since text is not converted to a number.
    const Case cases[] = {
        {"display 2", numbered(Value(2)), 2u, "2"},
        {"zero", numbered(Value(0)), 0u, "0"},
        {"largest", numbered(Value(4294967295LL)), 4294967295u, "4294967295"},
        {"integral double", numbered(Value(69734662.0)), 69734662u, "69734662"},
        {"negative", numbered(Value(-1)), std::nullopt, "-1"},
        {"too large", numbered(Value(4294967296LL)), std::nullopt, "4294967296"},
        {"fraction", numbered(Value(2.5)), std::nullopt, "2.5"},
        {"text", numbered(Value("2")), std::nullopt, std::nullopt},
        {"no entry", Value(Value::Dictionary{{"NSDeviceSize", Value("1920x1080")}}), std::nullopt,
         std::nullopt},
        {"empty description", Value(Value::Dictionary{}), std::nullopt, std::nullopt},
        {"no dictionary", Value(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto screen = screenWith(c.description);
        EXPECT_EQ(kq::displayIDInt(screen), c.displayID) << c.what;
        EXPECT_EQ(kq::screenNumberStringValue(screen), c.text) << c.what;
        EXPECT_EQ(kq::screenNumber(screen).has_value(), c.text.has_value()) << c.what;
    }
}

}  // namespace
