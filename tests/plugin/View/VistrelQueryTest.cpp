/*
 * Checks the addresses VistrelQuery builds, the port and signing keys it picks, and how its
 * session treats a large reply. Expected signatures come from CompanionServer, which computes them
 * in its own code from the same two keys, so an error in one calculation shows up as a mismatch.
 * Most address tests send nothing and compare text; the reply-size test makes real requests to a
 * server of its own. Tests that change the default locale or the environment put the old value
 * back, since both belong to the whole process.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "View/VistrelQuery.h"
#include "foundation/NSBundle.h"
#include "foundation/NSError.h"
#include "foundation/NSHTTPURLResponse.h"
#include "foundation/NSURLSession.h"
#include "foundation/PropertyList.h"
#include "servers/CompanionServer.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using orvex::test::CompanionServer;

namespace {

// The space matters: it has to appear as %20 in the address but stay a space in the signed text.
constexpr const char* kTimeStamp = "2024-03-05 14.07.09.042";
const std::string kIdentifier = "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0";

// Signatures computed on their own, as the companion checks them.
const CompanionServer& companion() {
    // Created on first use and never deleted, so its listening thread is not joined while static
    // objects are being destroyed at exit. It serves here as a signature calculator; no test sends
    // it a request.
    static const CompanionServer* server = new CompanionServer(VistrelQuery::builtInSigningKeys().shortKey,
                                                               VistrelQuery::builtInSigningKeys().longKey);
    return *server;
}

}  // namespace

TEST(VistrelQueryTest, ChangeQueryAddressHasEveryPieceInOrder) {
    const auto& keys = VistrelQuery::builtInSigningKeys();
    // The lengths catch a truncated or padded key without writing the key itself into the test.
    EXPECT_EQ(keys.shortKey.size(), 31u);
    EXPECT_EQ(keys.longKey.size(), 91u);
    const std::string address = VistrelQuery::address("1", false, kIdentifier, kTimeStamp, keys, 9802);
    const std::string prefix = "http://localhost";
    ASSERT_EQ(address.substr(0, prefix.size()), prefix);
    const std::string rest = address.substr(prefix.size());
    // 32 characters up to and including "&s=", 24 of signature, 4 + 36 for the identifier, 3 + 25
    // for the encoded time stamp, 3 + 24 for the last signature: 151.
    EXPECT_EQ(rest.size(), 151u);

    const std::string s = companion().clientSignature(kIdentifier);
    const std::string h = companion().querySignature(s, kIdentifier, kTimeStamp);
    EXPECT_EQ(rest, ":9802/music/ChangeID?screen=1&s=" + s + "&id=" + kIdentifier +
                        "&d=2024-03-05%2014.07.09.042&h=" + h);
    // An MD5 digest has 16 bytes, five groups of three and one byte over. Base64 turns that into
    // 24 characters ending in "==".
    EXPECT_EQ(s.size(), 24u);
    EXPECT_EQ(s.substr(22), "==");
}

TEST(VistrelQueryTest, DataQueryWithEmptyScreenGoesStraightToTheSignature) {
    const std::string address =
        VistrelQuery::address("", true, kIdentifier, kTimeStamp, VistrelQuery::builtInSigningKeys(), 9802);
    // The item "screen=" stays even when its value is empty, because the companion expects five
    // items in a fixed order.
    EXPECT_NE(address.find(":9802/music/Data?screen=&s="), std::string::npos);
}

TEST(VistrelQueryTest, BaseSixtyFourPlusAndSlashAreSentUnencoded) {
    bool sawPlus = false, sawSlash = false;
    // Whether a signature holds "+" or "/" depends on its hash, so identifiers are tried until
    // both characters have turned up, at most 200 of them.
    for (int i = 0; i < 200 && !(sawPlus && sawSlash); ++i) {
        char identifier[37];
        // 24 fixed characters and 12 zero-padded digits make the 36 of an identifier; the 37th
        // byte is the terminating null.
        std::snprintf(identifier, sizeof identifier, "00000000-0000-4000-8000-%012d", i);
        const std::string s = companion().clientSignature(identifier);
        const std::string h = companion().querySignature(s, identifier, kTimeStamp);
        const std::string address = VistrelQuery::address("", false, identifier, kTimeStamp,
                                                          VistrelQuery::builtInSigningKeys(), 9802);
        // The raw Base64 text must be found, so an address with %2B or %2F in its place would
        // fail.
        EXPECT_NE(address.find("&s=" + s + "&"), std::string::npos);
        EXPECT_NE(address.find("&h=" + h), std::string::npos);
        sawPlus = sawPlus || (s + h).find('+') != std::string::npos;
        sawSlash = sawSlash || (s + h).find('/') != std::string::npos;
    }
    EXPECT_TRUE(sawPlus && sawSlash);
}

TEST(VistrelQueryTest, EachRequestHasItsOwnIdentifierAndSignaturesWithinOneMillisecond) {
    orvex::test::ManualRunLoop run;  // the clock stands still
    const std::string first = VistrelQuery::address("", false), second = VistrelQuery::address("", false);
    // Groups in order: 1 is the client signature, 2 the identifier, 3 the time stamp, 4 the query
    // signature.
    const std::regex form(
        R"(http://localhost:\d+/music/ChangeID\?screen=&s=(.{24})&id=([0-9A-F-]{36})&d=(.+)&h=(.{24}))");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_match(first, a, form)) << first;
    ASSERT_TRUE(std::regex_match(second, b, form)) << second;
    // Equal time stamps show that the differences below come from the identifier alone, which
    // enters both signatures.
    EXPECT_EQ(a[3], b[3]);
    EXPECT_NE(a[2], b[2]);
    EXPECT_NE(a[1], b[1]);
    EXPECT_NE(a[4], b[4]);
}

TEST(VistrelQueryTest, NonLatinDigitsAreEncodedInTheAddressAndSignedUnencoded) {
    icu::Locale previous = icu::Locale::getDefault();
    // The default locale is swapped just for this one call and restored before the first check.
    // Counted from the start of 2001, 731340429.042 seconds is 2024-03-05 14:07:09.042 UTC.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("ar_EG"), status);
    const std::string stamp = VistrelQuery::timeStamp(731340429.042);
    icu::Locale::setDefault(previous, status);
    // Proves the locale took effect; with ASCII digits the checks below would test nothing new.
    EXPECT_EQ(stamp.find_first_of("0123456789"), std::string::npos);
    const std::string address =
        VistrelQuery::address("", false, kIdentifier, stamp, VistrelQuery::builtInSigningKeys(), 9802);
    // The year 2024 in Arabic-Indic digits: each digit is two UTF-8 bytes, so U+0662 (two) becomes
    // %D9%A2. The hyphen is left as it is.
    EXPECT_NE(address.find("&d=%D9%A2%D9%A0%D9%A2%D9%A4-"), std::string::npos);
    const std::string s = companion().clientSignature(kIdentifier);
    // The signature is computed over the unencoded stamp, so signing the percent-encoded form
    // would give another hash.
    EXPECT_NE(address.find("&h=" + companion().querySignature(s, kIdentifier, stamp)), std::string::npos);
}

TEST(VistrelQueryTest, PortComesFromTheEnvironmentWhenItIsAPortNumber) {
    orvex::test::LogCapture logs;
    const char* kVariable = "ORVEX_COMPANION_PORT";
    const char* previous = std::getenv(kVariable);
    // Copied because the setenv calls below may invalidate the text getenv returned. Afterwards
    // the pointer serves just to tell whether the variable was set.
    const std::string kept = previous ? previous : "";
    // Only "12345" is taken. Empty text, zero, one past 65535, trailing letters and a negative
    // number each fall back to 9802.
    for (const auto& [text, port] : std::vector<std::pair<const char*, int>>{
             {"", 9802}, {"12345", 12345}, {"0", 9802}, {"65536", 9802}, {"80x", 9802}, {"-1", 9802}}) {
        setenv(kVariable, text, 1);
        EXPECT_EQ(VistrelQuery::port(), port) << text;
    }
    // An unset variable is a different case from the empty one above.
    unsetenv(kVariable);
    EXPECT_EQ(VistrelQuery::port(), 9802);
    if (previous) setenv(kVariable, kept.c_str(), 1);
}

// A signing-key override that cannot be used is named in the log, never shown.
TEST(VistrelQueryTest, UnusableSigningKeyOverridesSayWhatIsWrongAndNeverTheirValue) {
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture log;
    // Writes a minimal bundle, a folder with Contents/Info.plist, under the temporary home and
    // opens it, so the keys are read from a real property list.
    auto bundleWith = [&](const std::string& name, const foundation::Value::Dictionary& info) {
        const std::string folder = home.path() + "/" + name;
        std::filesystem::create_directories(folder + "/Contents");
        auto xml = foundation::PropertyList::fromValue(foundation::Value(info), nullptr)->xml(nullptr);
        std::ofstream(folder + "/Contents/Info.plist") << *xml;
        return foundation::NSBundle::bundleWithPath(folder);
    };
    const auto& builtIn = VistrelQuery::builtInSigningKeys();
    // One override of the right type but empty, one of the wrong type: each is turned down for its
    // own reason, and each key falls back separately.
    auto keys = VistrelQuery::configuredSigningKeys(
        bundleWith("Unusable.saver", {{VistrelQuery::kShortSigningKeyInfoKey, foundation::Value("")},
                                      {VistrelQuery::kLongSigningKeyInfoKey, foundation::Value(424242)}}));
    EXPECT_EQ(keys.shortKey, builtIn.shortKey);
    EXPECT_EQ(keys.longKey, builtIn.longKey);
    // Comparing whole lines also proves that the rejected number 424242 is not logged.
    EXPECT_EQ(log.logLines(),
              (std::vector<std::string>{
                  "OrvexCompanionShortSigningKey is empty; the built-in signing key stays in use",
                  "OrvexCompanionLongSigningKey is not a text; the built-in signing key stays in use"}));

    keys = VistrelQuery::configuredSigningKeys(
        bundleWith("Own.saver", {{VistrelQuery::kShortSigningKeyInfoKey, foundation::Value("short")},
                                 {VistrelQuery::kLongSigningKeyInfoKey, foundation::Value("long")}}));
    EXPECT_EQ(keys.shortKey, "short");
    EXPECT_EQ(keys.longKey, "long");
    EXPECT_EQ(VistrelQuery::configuredSigningKeys(nullptr).shortKey, builtIn.shortKey);
    // Still the two lines from before: usable overrides and a null bundle add nothing to the log.
    EXPECT_EQ(log.logLines().size(), 2u);
}

// A companion reply is small; one past the cap costs no more than the cap and fails.
TEST(VistrelQueryTest, RepliesAreCappedAtSixteenMebibytes) {
    // A server of its own, so the queued replies cannot reach another test.
    CompanionServer server(VistrelQuery::builtInSigningKeys().shortKey,
                           VistrelQuery::builtInSigningKeys().longKey);
    // Builds a JSON body of exactly `size` bytes. For 100 that is 13 bytes of opening, 100 - 13 -
    // 2 = 85 letters and 2 bytes of closing. A size below 15 would wrap around.
    auto replyOf = [](std::size_t size) {
        std::string body = "{\"ChangeID\":\"";
        body.append(size - body.size() - 2, 'a').append("\"}");
        return CompanionServer::json(body);
    };
    // Queued in the order the loop below asks for them: exactly the cap first, then one byte more.
    server.queueReply("/music/ChangeID", replyOf(VistrelQuery::kMaximumReplyBytes));
    server.queueReply("/music/ChangeID", replyOf(VistrelQuery::kMaximumReplyBytes + 1));
    for (std::size_t size : {VistrelQuery::kMaximumReplyBytes, VistrelQuery::kMaximumReplyBytes + 1}) {
        std::promise<std::pair<std::size_t, long>> done;
        auto result = done.get_future();
        // The address must carry signatures made with this server's keys; otherwise it answers 403
        // and leaves the queued reply unused.
        VistrelQuery::session()
            ->dataTaskWithURL(VistrelQuery::address("", false, kIdentifier, kTimeStamp,
                                                    VistrelQuery::builtInSigningKeys(), server.port()),
                              [&done](std::optional<foundation::Value::Bytes> body,
                                      std::shared_ptr<foundation::NSHTTPURLResponse>,
                                      std::shared_ptr<foundation::NSError> error) {
                                  // A missing body counts as 0 bytes and a missing error as code
                                  // 0, so one pair describes both outcomes.
                                  done.set_value({body ? body->size() : 0, error ? error->code() : 0});
                              })
            ->resume();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << size;
        if (size == VistrelQuery::kMaximumReplyBytes) {
            EXPECT_EQ(result.get(), std::make_pair(size, 0L));
        } else {
            // One byte past the cap gives no partial body, just the error.
            EXPECT_EQ(result.get(), std::make_pair(std::size_t{0}, -1103L));
        }
    }
}
