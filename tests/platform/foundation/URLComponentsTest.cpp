/*
 * Parses each address with NSURL, passes it on to URLComponents and compares the query items,
 * whose names and values come back with percent escapes decoded.
 */
#include <gtest/gtest.h>

#include "foundation/URLComponents.h"

using foundation::NSURL;
using foundation::URLComponents;
using foundation::URLQueryItem;
using Items = std::vector<URLQueryItem>;

TEST(URLComponentsTest, QueryItemsSplitAtAmpersandsThenAtTheFirstEquals) {
    struct Case {
        const char* url;
        std::optional<Items> items;
    };
    // Absence and emptiness stay apart: no question mark gives nullopt, a bare one an empty list,
    // "a" an item without a value and "a=" an empty value. A plus is not turned into a space, and
    // %FF stays as written because the byte is not valid UTF-8.
    const std::vector<Case> cases{
        {"https://x.org/p", std::nullopt},
        {"https://x.org/p?", Items{}},
        {"https://x.org/p?a=1&b=2", Items{{"a", "1"}, {"b", "2"}}},
        {"https://x.org/p?a", Items{{"a", std::nullopt}}},
        {"https://x.org/p?a=", Items{{"a", ""}}},
        {"https://x.org/p?a=b=c", Items{{"a", "b=c"}}},
        {"https://x.org/p?a=1&&b", Items{{"a", "1"}, {"", std::nullopt}, {"b", std::nullopt}}},
        {"https://x.org/p?q=a%20b&%C3%A9=%E2%9C%93", Items{{"q", "a b"}, {"\u00E9", "\u2713"}}},
        {"https://x.org/p?q=a+b#frag", Items{{"q", "a+b"}}},
        {"https://x.org/p?bad=%FF", Items{{"bad", "%FF"}}},
    };
    for (const auto& test : cases) {
        auto url = NSURL::URLWithString(test.url);
        ASSERT_TRUE(url) << test.url;
        auto components = URLComponents::fromURL(*url, true);
        ASSERT_TRUE(components) << test.url;
        EXPECT_EQ(components->queryItems(), test.items) << test.url;
    }
}
