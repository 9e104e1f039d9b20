#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "View/VistrelQuery.h"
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
    auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object()) << host.output();
    const auto& inputs = json["inputs"];
    EXPECT_EQ(inputs["Name"], "Blue in Green");
    EXPECT_EQ(inputs["Artist"], "Miles Davis");
    EXPECT_EQ(inputs["Album"], "Kind of Blue");
    EXPECT_EQ(inputs["totalTimeInMS"], 337000);
    EXPECT_EQ(inputs["isPlaying"], true);

    auto requests = companion.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.front().screen, "");  // the first poll goes out before the view is in a window
    EXPECT_EQ(requests.back().screen, "3");
    for (const auto& r : requests) EXPECT_TRUE(r.signatureValid) << r.query;
}
