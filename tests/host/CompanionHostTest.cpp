#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "View/VistrelQuery.h"
#include "foundation/Base64.h"
#include "foundation/Value.h"
#include "servers/CompanionServer.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"

using orvex::test::CompanionServer;

TEST(CompanionHostRun, ShowsTheCompanionsTrack) {
    orvex::test::TemporaryHome home;
    CompanionServer companion(VistrelQuery::builtInSigningKeys().shortKey,
                              VistrelQuery::builtInSigningKeys().longKey);
    companion.setReply(CompanionServer::kChangeIDPath, CompanionServer::json(R"({"ChangeID":"track-1"})"));
    companion.setReply(CompanionServer::kDataPath,
                       CompanionServer::json(R"({"ChangeID":"track-1","Data":{"Name":"Blue in Green",)"
                                             R"("Artist":"Miles Davis","Album":"Kind of Blue","Year":1959,)"
                                             R"("Time":"5:37","Player State":"Playing"}})"));
    const std::string dump = home.path() + "/inputs.json";
    orvex::test::ChildProcess host(
        ORVEX_HOST_BINARY,
        {"--run-for", "2", "--frame", "320x200", "--screen-number", "3", "--dump-inputs", dump},
        {{"HOME", home.path()},
         {"XDG_CONFIG_HOME", home.configDir()},
         {"ORVEX_COMPANION_PORT", std::to_string(companion.port())}});
    ASSERT_TRUE(host.started());
    ASSERT_EQ(host.wait(30), 0) << host.output();
    std::ifstream in(dump);
    // With exceptions turned off, a missing or cut-off dump parses to a discarded value, which is
    // not an object. The next assertion then fails and shows the host's output.
    auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object()) << host.output();
    const auto& inputs = json["inputs"];
    EXPECT_EQ(inputs["Name"], "Blue in Green");
    EXPECT_EQ(inputs["Artist"], "Miles Davis");
    EXPECT_EQ(inputs["Album"], "Kind of Blue");
    // "5:37" is 5 * 60 + 37 = 337 seconds, or 337000 milliseconds.
    EXPECT_EQ(inputs["totalTimeInMS"], 337000);
    EXPECT_EQ(inputs["isPlaying"], true);

    auto requests = companion.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.front().screen, "");  // the first poll goes out before the view is in a window
    // By the last request the view has its screen, so the number given with --screen-number shows
    // up in the query.
    EXPECT_EQ(requests.back().screen, "3");
    for (const auto& r : requests) EXPECT_TRUE(r.signatureValid) << r.query;
}

// A companion whose identifier changes with every reply, each with a packet carrying an artwork: the
// poll turns into back-to-back queries. The host still ends on --run-for and on SIGTERM.
TEST(CompanionHostRun, EndsOnTimeAgainstACompanionThatChangesWithEveryReply) {
    orvex::test::TemporaryHome home;
    CompanionServer companion(VistrelQuery::builtInSigningKeys().shortKey,
                              VistrelQuery::builtInSigningKeys().longKey);
    std::ifstream art(std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/ArtworkEmpty.png",
                      std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string; without this check the flood would
    // run without its artwork and the test would prove less.
    ASSERT_FALSE(png.empty());
    const std::string artwork = foundation::Base64::encode(foundation::Value::Bytes(png.begin(), png.end()));
    auto flood = [artwork](std::size_t serial) {
        // Serial 7 gives the identifier "change-7" and the name "Track 7". Both paths use this
        // body, so a reply to either query carries an identifier and a packet.
        return CompanionServer::json(R"({"ChangeID":"change-)" + std::to_string(serial) +
                                     R"(","Data":{"Name":"Track )" + std::to_string(serial) +
                                     R"(","Player State":"Playing","Artwork":")" + artwork + R"("}})");
    };
    // Bounded, so the stand-in stops flooding even if the host did not stop.
    constexpr std::size_t kLimit = 20000;
    companion.setReplyMaker(CompanionServer::kChangeIDPath, flood, kLimit);
    companion.setReplyMaker(CompanionServer::kDataPath, flood, kLimit);
    const std::map<std::string, std::string> environment{
        {"HOME", home.path()},
        {"XDG_CONFIG_HOME", home.configDir()},
        {"ORVEX_COMPANION_PORT", std::to_string(companion.port())}};
    const std::string dump = home.path() + "/inputs.json";

    {
        // The first host gets a time limit and must end by itself, with a complete dump, while the
        // replies keep changing.
        orvex::test::ChildProcess host(ORVEX_HOST_BINARY, {"--run-for", "1", "--dump-inputs", dump},
                                       environment);
        ASSERT_TRUE(host.started());
        ASSERT_EQ(host.wait(30), 0) << host.output();
        std::ifstream in(dump);
        EXPECT_TRUE(nlohmann::json::parse(in, nullptr, false).is_object()) << host.output();
    }
    {
        // Requests of the first host are already in the count, so the wait below is measured from
        // here.
        const std::size_t before = companion.requestCount();
        orvex::test::ChildProcess host(ORVEX_HOST_BINARY, {}, environment);
        ASSERT_TRUE(host.started());
        // Ten further requests show that the second host is in the midst of polling when the
        // signal arrives. It has no --run-for, so SIGTERM is what ends it.
        ASSERT_TRUE(companion.waitForRequests(before + 10, 30)) << host.output();
        host.signal(SIGTERM);
        // Exit code 0 asks for an orderly end: the host has to handle the signal and return
        // normally.
        ASSERT_EQ(host.wait(15), 0) << host.output();
    }
    // Each of the two paths has its own bound of 20000. A total under 40000 means the hosts
    // stopped before both bounds were used up.
    EXPECT_LT(companion.requestCount(), 2 * kLimit);
}

// A companion that serves every connection at once, with a new identifier and packet in every reply:
// the host keeps one change query and one data query out at a time, so a descriptor limit of 1024 is
// plenty and it still writes both reports when its time is up.
TEST(CompanionHostRun, WritesItsReportsUnderALowDescriptorLimitAgainstACompanionAnsweringConcurrently) {
    orvex::test::TemporaryHome home;
    CompanionServer companion(VistrelQuery::builtInSigningKeys().shortKey,
                              VistrelQuery::builtInSigningKeys().longKey,
                              CompanionServer::Connections::concurrentKeepAlive);
    auto flood = [](std::size_t serial) {
        return CompanionServer::json(R"({"ChangeID":"change-)" + std::to_string(serial) +
                                     R"(","Data":{"Name":"Track )" + std::to_string(serial) +
                                     R"(","Player State":"Playing"}})");
    };
    // Bounded, so the stand-in stops changing even if the host did not stop.
    constexpr std::size_t kLimit = 200000;
    companion.setReplyMaker(CompanionServer::kChangeIDPath, flood, kLimit);
    companion.setReplyMaker(CompanionServer::kDataPath, flood, kLimit);
    const std::string dump = home.path() + "/inputs.json", snapshot = home.path() + "/frame.png";
    // The shell lowers the limit and then replaces itself with the host, so the exit code waited
    // for is the host's own. The argument after the script becomes $0, the binary to run, and the
    // rest become "$@". If ulimit fails, exec is skipped and the exit code is not 0.
    orvex::test::ChildProcess host(
        "/bin/sh",
        {"-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", ORVEX_HOST_BINARY, "--run-for", "5", "--frame",
         "320x200", "--dump-inputs", dump, "--snapshot", snapshot},
        {{"HOME", home.path()},
         {"XDG_CONFIG_HOME", home.configDir()},
         {"ORVEX_LOOPBACK_ONLY", "1"},
         {"ORVEX_COMPANION_PORT", std::to_string(companion.port())}});
    ASSERT_TRUE(host.started());
    ASSERT_EQ(host.wait(60), 0) << host.output();
    std::ifstream in(dump);
    auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object()) << host.output();
    // rfind from position 0 tests for a prefix. The number after it depends on how many replies
    // the host got through, so it is left open.
    EXPECT_EQ(json["inputs"]["Name"].get<std::string>().rfind("Track ", 0), 0u);
    // file_size throws when the snapshot is missing, which fails the test as well; the bound rules
    // out an empty or barely started file.
    EXPECT_GT(std::filesystem::file_size(snapshot), 100u);
    // Without a minimum of traffic, the two peak checks below would also pass for a host that
    // hardly asked.
    EXPECT_GT(companion.requestCount(), 10u);
    // One change query and one data query make two.
    EXPECT_LE(companion.peakRequestsInFlight(), 2u);
    // Looser than the request bound, since a kept-alive connection can stay open after its reply,
    // yet far below the 1024 descriptors.
    EXPECT_LE(companion.peakConnections(), 24u);
}
