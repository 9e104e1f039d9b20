#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "foundation/Base64.h"
#include "foundation/CommonDigest.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSURLSession.h"
#include "servers/CompanionServer.h"

using namespace foundation;
using orvex::test::CompanionServer;

namespace {

const std::string kShort = "short-key-for-this-test-0123456";
// The line break is part of the key and goes into the digest like any other character.
const std::string kLong = "long-key\nfor-this-test";

// Encodes the 16 digest bytes themselves, not their hexadecimal text, which gives 24 characters.
std::string base64MD5(const std::string& text) {
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(text.data(), static_cast<CC_LONG>(text.size()), digest);
    return Base64::encode(digest, sizeof digest);
}

// The first digest depends on the identifier alone and uses both keys. The second covers the whole
// query so far plus the short key, so a change to any part of the query makes it wrong. It is
// computed on plain text, and percent encoding comes last. The result begins with "&", so it has
// to follow an existing parameter such as "?screen=".
std::string signedQuery(const std::string& id, const std::string& d, bool tamper = false) {
    std::string s = base64MD5(base64MD5(id + kShort) + kLong);
    std::string query = "&s=" + s + "&id=" + id + "&d=" + d;
    std::string h = base64MD5(query + kShort);
    // Picking B when the character is already A makes sure that the digest really changes.
    if (tamper) h[0] = h[0] == 'A' ? 'B' : 'A';
    return *stringByAddingPercentEncodingWithAllowedCharacters(query + "&h=" + h,
                                                               NSCharacterSet::URLQueryAllowedCharacterSet());
}

struct Reply {
    // Stays zero when the request ends without an HTTP response, which no real status can be
    // confused with.
    long status = 0;
    std::string body;
};

Reply get(const CompanionServer& server, const std::string& pathAndQuery) {
    std::promise<Reply> promise;
    auto future = promise.get_future();
    NSURLSession::sharedSession()
        ->dataTaskWithURL(
            "http://127.0.0.1:" + std::to_string(server.port()) + pathAndQuery,
            [&](std::optional<Value::Bytes> data, std::shared_ptr<NSHTTPURLResponse> response, auto) {
                promise.set_value({response ? response->statusCode() : 0,
                                   data ? std::string(data->begin(), data->end()) : ""});
            })
        ->resume();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
}

}  // namespace

TEST(CompanionServerConcurrency, AcceptsOnlyCorrectlySignedQueriesAndRecordsThem) {
    CompanionServer server(kShort, kLong);
    server.setReply(CompanionServer::kChangeIDPath, CompanionServer::json(R"({"ChangeID":"7"})"));
    const std::string id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    Reply good =
        get(server, std::string("/music/ChangeID?screen=2") + signedQuery(id, "2024-03-05 14.07.09.042"));
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, R"({"ChangeID":"7"})");
    Reply bad = get(
        server, std::string("/music/ChangeID?screen=") + signedQuery(id, "2024-03-05 14.07.09.042", true));
    EXPECT_EQ(bad.status, 403);
    Reply unsigned_ = get(server, "/music/Data?screen=");
    EXPECT_EQ(unsigned_.status, 403);

    // Refused requests are recorded as well, in order of arrival, so all three are here.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, CompanionServer::kChangeIDPath);
    EXPECT_EQ(requests[0].screen, "2");
    EXPECT_EQ(requests[0].identifier, id);
    EXPECT_EQ(requests[0].timeStamp, "2024-03-05 14.07.09.042");
    EXPECT_TRUE(requests[0].signatureValid);
    // The recorded query keeps its percent encoding, with %20 for the space, while the time stamp
    // above is already decoded.
    EXPECT_NE(requests[0].query.find("&d=2024-03-05%2014.07.09.042&h="), std::string::npos);
    EXPECT_FALSE(requests[1].signatureValid);
    EXPECT_EQ(requests[2].path, CompanionServer::kDataPath);
}

TEST(CompanionServerConcurrency, QueuedRepliesComeFirstThenTheStandingOne) {
    CompanionServer server(kShort, kLong);
    // The standing reply is set first, yet the queued one is sent before it. A queued reply serves
    // one request; after that the standing reply answers.
    server.setReply(CompanionServer::kDataPath, CompanionServer::text("OK", 500));
    server.queueReply(CompanionServer::kDataPath, CompanionServer::json("[]"));
    const std::string query = signedQuery("A", "d");
    EXPECT_EQ(get(server, "/music/Data?screen=" + query).body, "[]");
    Reply standing = get(server, "/music/Data?screen=" + query);
    EXPECT_EQ(standing.status, 500);
    EXPECT_EQ(standing.body, "OK");
    // A path with no reply prepared answers a correctly signed request with an empty JSON object.
    EXPECT_EQ(get(server, "/music/ChangeID?screen=" + query).body, "{}");
    // Requests are counted by path, so the one to the other path is left out.
    EXPECT_EQ(server.requestCount(CompanionServer::kDataPath), 2u);
}
