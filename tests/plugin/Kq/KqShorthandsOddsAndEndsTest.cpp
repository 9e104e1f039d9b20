/*
 * Covers three small helpers: reading a URL's query into a map, building a notification from a
 * text name, and describing a download status. The query cases pass through NSURL first, so
 * percent escapes and the split between path and query are part of what is tested. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Kq/Classes/KqShorthands.h"

using Parameters = std::unordered_map<std::string, std::string>;

TEST(KqQueryParametersTest, TheLastValueWinsAndAnItemWithoutValueRemovesItsName) {
    struct Case {
        const char* url;
        std::optional<Parameters> parameters;
    };
    // Items are applied from left to right. In a=1&a the bare name erases the earlier value and
    // leaves an empty map, while in a&a=2 the later value is stored after the removal. An empty
    // value, as in a=, is kept. A bare question mark gives an empty map, no question mark gives no
    // map.
    const std::vector<Case> cases{
        {"https://x.org/p?a=1&b=2&a=3", Parameters{{"a", "3"}, {"b", "2"}}},
        {"https://x.org/p?a=1&a", Parameters{}},
        {"https://x.org/p?a&a=2", Parameters{{"a", "2"}}},
        {"https://x.org/p?a=", Parameters{{"a", ""}}},
        {"https://x.org/p?", Parameters{}},
        {"https://x.org/p", std::nullopt},
        {"https://x.org/p?q=a%20b", Parameters{{"q", "a b"}}},
    };
    for (const auto& test : cases) {
        auto url = foundation::NSURL::URLWithString(test.url);
        ASSERT_TRUE(url) << test.url;
        EXPECT_EQ(kq::queryParameters(*url), test.parameters) << test.url;
    }
    EXPECT_EQ(kq::queryParameters(*foundation::NSURL::fileURLWithPath("/tmp/a?b")), std::nullopt)
        << "a question mark in a file path is part of the path";
}

TEST(KqNotificationTest, ANotificationFromATextNameCarriesItsObjectAndUserInfo) {
    const foundation::Value info(foundation::Value::Dictionary{{"k", 1}});
    const auto note = kq::notification("KqDidChange", foundation::Value("sender"), info);
    EXPECT_EQ(note.name(), "KqDidChange");
    EXPECT_EQ(note.object(), foundation::Value("sender"));
    EXPECT_EQ(note.userInfo(), info);
    // Object and user info may be left out, and then both read as nil.
    const auto bare = kq::notification("Bare");
    EXPECT_TRUE(bare.object().isNil());
    EXPECT_TRUE(bare.userInfo().isNil());
}

TEST(KqDownloadingStatusTest, DebugDescriptions) {
    EXPECT_EQ(kq::debugDescription(foundation::NSURLUbiquitousItemDownloadingStatusCurrent), "current");
    EXPECT_EQ(kq::debugDescription(foundation::NSURLUbiquitousItemDownloadingStatusDownloaded), "downloaded");
    EXPECT_EQ(kq::debugDescription(foundation::NSURLUbiquitousItemDownloadingStatusNotDownloaded),
              "notDownloaded");
    // A status outside the three known constants falls back to a fixed word.
    EXPECT_EQ(kq::debugDescription({"NSURLUbiquitousItemDownloadingStatusSomethingElse"}), "unknown");
}
