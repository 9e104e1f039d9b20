// The non-lossy ASCII encoding: ASCII as it is, everything else as backslash escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NSStringEncoding.h"

using namespace foundation;

namespace {

// A refusal by the encoder stays nullopt instead of turning into an empty text, so the {"", ""}
// case can tell success from failure.
std::optional<std::string> encoded(const std::string& text) {
    auto bytes = dataUsingEncoding(text, NSNonLossyASCIIStringEncoding);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> decoded(const std::string& text) {
    return stringWithData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                          NSNonLossyASCIIStringEncoding);
}

TEST(NonLossyASCIITest, EscapesEveryUnitOutsideASCIIAndReadsItBack) {
    struct Case {
        std::string text, escaped;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"caf\xC3\xA9", "caf\\u00e9"},
        {"\xF0\x9F\x98\x80!", "\\ud83d\\ude00!"},
        {"a\\b", "a\\\\b"},
        {"\\u0041", "\\\\u0041"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.text), c.escaped) << c.text;
        EXPECT_EQ(decoded(c.escaped), c.text) << c.escaped;
    }
    // Reading accepts more than writing produces: octal 351 is 3*64 + 5*8 + 1 = 233, which is
    // U+00E9, and hex digits may be upper case.
    EXPECT_EQ(decoded("caf\\351"), "caf\xC3\xA9");
    EXPECT_EQ(decoded("\\uD83D\\uDE00"), "\xF0\x9F\x98\x80");
}

TEST(NonLossyASCIITest, RefusesWhatItCannotRead) {
    for (const std::string text : {"caf\xC3\xA9", "\\ud83d", "\\ude00x", "\\u12", "\\uzzzz", "\\q", "end\\"})
        EXPECT_FALSE(decoded(text)) << text;
    EXPECT_FALSE(encoded("bad \xFF"));
}

}  // namespace
