// The user's feed composition in the host while the track source answers at once: the first load
// asks for a reload, and the track change landing inside it must not swap in the built-in composition.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "View/VistrelQuery.h"
#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "servers/CompanionServer.h"
#include "servers/FeedServer.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"

namespace {

using foundation::Value;
using orvex::test::CompanionServer;
using orvex::test::FeedServer;

class FeedCompositionHost : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        composition = home.path() + "/Headlines.qtz";
        std::filesystem::copy_file(std::string(ORVEX_FIXTURES_DIR) + "/compositions/FeedHeadlines.qtz",
                                   composition);
        feeds.serveFixture("/feed.xml", "rss-bare.xml");
        // The settings as the sheet leaves them after adding the file: no "Is RSS Visualizer" yet.
        foundation::NSUserDefaults::resetForTesting();
        auto settings = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.saver");
        settings->setObject(Value(Value::Array{Value(composition)}), "Files Paths");
        settings->setObject(Value(composition), "Active File Path");
        settings->setObject(Value(feeds.url("/feed.xml")), "Headlines.qtz: RSS URL");
        settings->synchronize();
        foundation::NSUserDefaults::resetForTesting();
    }

    orvex::test::TemporaryHome home;
    CompanionServer companion{VistrelQuery::builtInSigningKeys().shortKey,
                              VistrelQuery::builtInSigningKeys().longKey};
    FeedServer feeds;
    std::string composition;
};

TEST_P(FeedCompositionHost, KeepsTheUsersFeedCompositionAgainstAnInstantTrackSource) {
    const std::string version = GetParam();
    std::map<std::string, std::string> environment{
        {"HOME", home.path()},
        {"XDG_CONFIG_HOME", home.configDir()},
        {"ORVEX_COMPANION_PORT", std::to_string(companion.port())}};
    // The companion's first reply with the track lands inside the reload that the first load asks
    // for (0.03 to 0.23 s after it); before 10.14 a player reports a track change every 50 ms over
    // the first second.
    const std::string packet =
        R"({"ChangeID":"1","Data":{"Name":"Instant","Artist":"Someone","Player State":"Playing"}})";
    companion.queueReply(CompanionServer::kChangeIDPath,
                         CompanionServer::Reply{200, packet, "application/json", 0.1});
    companion.setReply(CompanionServer::kChangeIDPath, CompanionServer::json(packet));
    companion.setReply(CompanionServer::kDataPath, CompanionServer::json(packet));
    nlohmann::json player{{"bundleIdentifier", "com.apple.iTunes"},
                          {"running", true},
                          {"playerState", "playing"},
                          {"track", {{"name", "Instant"}, {"artist", "Someone"}, {"time", "3:45"}}}};
    for (int step = 1; step <= 20; ++step)
        player["timeline"].push_back({{"at", 0.05 * step}, {"post", {{"Player State", "Playing"}}}});
    const std::string playerFile = home.path() + "/player.json";
    std::ofstream(playerFile) << player.dump();
    environment["ORVEX_SCRIPTED_PLAYER"] = playerFile;

    const std::string dump = home.path() + "/inputs.json";
    orvex::test::ChildProcess host(ORVEX_HOST_BINARY,
                                   {"--system-version", version, "--run-for", "3", "--dump-inputs", dump},
                                   environment);
    ASSERT_TRUE(host.started());
    ASSERT_EQ(host.wait(30), 0) << host.output();
    std::ifstream in(dump);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object()) << host.output();
    EXPECT_EQ(json["composition"], composition) << host.output();
    EXPECT_EQ(json["inputs"]["Name"], "Instant");
    EXPECT_EQ(host.output().find("Ozk Sandbox failure"), std::string::npos) << host.output();
    // The flag settles at once: the first load, its reload and a refresh per track change, not a
    // reload per change.
    EXPECT_LT(feeds.requestCount("/feed.xml"), 30u);
}

INSTANTIATE_TEST_SUITE_P(BothTrackSources, FeedCompositionHost, ::testing::Values("14.0", "10.13"),
                         [](const auto& info) {
                             return std::string(info.param) == "14.0" ? "Companion" : "Player";
                         });

}  // namespace
