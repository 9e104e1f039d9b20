// How long a view lives and what it keeps doing: its teardown, reloads asked for while one is under
// way, and a companion that answers faster than the main queue can show its packets.
#include <gtest/gtest.h>

#include <filesystem>

#include "Model/OrvexItem.h"
#include "View/VistrelQuery.h"
#include "servers/CompanionServer.h"
#include "servers/FeedServer.h"
#include "support/CompanionPort.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::CompanionPort;
using orvex::test::CompanionServer;
using orvex::test::FeedServer;
using orvex::test::PluginEnvironment;

constexpr const char* kFailureLine = "Ozk Sandbox failure";

std::string packetBody(const std::string& changeID, const std::string& name) {
    std::string body = "{";
    if (!changeID.empty()) body += R"("ChangeID":")" + changeID + R"(",)";
    return body + R"("Data":{"Name":")" + name + R"(","Artist":"Someone","Player State":"Playing"}})";
}

class OrvexViewLifetime : public ::testing::Test {
protected:
    CompanionServer companion{VistrelQuery::builtInSigningKeys().shortKey,
                              VistrelQuery::builtInSigningKeys().longKey};
    CompanionPort port{companion.port()};
    FeedServer feeds;
    PluginEnvironment env;

    // The user's feed composition as the one active file, its feed on loopback; "Is RSS Visualizer"
    // not stored yet, as after the file was added.
    std::string activateFeedComposition() {
        const std::string path = env.makeComposition(
            "Headlines.qtz", PluginEnvironment::fixture("compositions/FeedHeadlines.qtz"));
        env.defaults()->setObject(Value(Value::Array{Value(path)}), "Files Paths");
        env.defaults()->setObject(Value(path), "Active File Path");
        feeds.serveFixture("/feed.xml", "rss-bare.xml");
        item().setData(Value(feeds.url("/feed.xml")), OrvexItem::Key::rssURL);
        return path;
    }
    static OrvexItem item() { return OrvexItem("Headlines.qtz"); }

    static std::string shownFile(const std::shared_ptr<OrvexView>& view) {
        auto composition = view->viewQuartzComposition();
        auto path = composition ? composition->loadedPath() : std::nullopt;
        return path.value_or("<nothing>");
    }
    std::string name(const std::shared_ptr<OrvexView>& view) const {
        auto it = view->dataiTunes().find("Name");
        return it == view->dataiTunes().end() ? "<none>" : it->second.string().value_or("<not text>");
    }

    // Real-time wait with the manual clock standing still; replies arriving do not wake the loop.
    bool eventually(const std::function<bool()>& done, double seconds = 10.0) {
        for (double waited = 0; waited < seconds; waited += 0.005)
            if (env.run.waitFor(done, 0.005)) return true;
        return false;
    }
};

TEST_F(OrvexViewLifetime, TeardownLetsGoOfTimersDelayedMessagesAndRepliesInFlight) {
    activateFeedComposition();
    // Slow replies: the poll is still in flight when the view is torn down.
    companion.setReply(CompanionServer::kChangeIDPath,
                       CompanionServer::Reply{200, packetBody("1", "Late"), "application/json", 0.3});
    auto view = env.makeView();
    env.run.advance(0.5);  // loaded, the feed timer made, a reload and the next poll scheduled
    ASSERT_TRUE(view->rssFeedReloader());
    ASSERT_GT(env.run.loop().pendingCount(view.get()), 0u);
    ASSERT_TRUE(companion.waitForRequests(1));

    auto timer = view->rssFeedReloader();
    view->tearDown();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(view->rssFeedReloader());
    EXPECT_EQ(env.run.loop().pendingCount(view.get()), 0u);
    EXPECT_FALSE(view->viewQuartzComposition());

    // The late reply finds nothing to hand back: once it is in, only the test holds the view, its
    // packet never arrives and no further poll goes out.
    ASSERT_TRUE(eventually([&] { return view.use_count() == 1; }));
    const std::size_t requests = companion.requestCount();
    env.run.advance(2.0);
    eventually([] { return false; }, 0.1);
    EXPECT_EQ(name(view), "<none>");
    EXPECT_EQ(companion.requestCount(), requests);

    std::weak_ptr<OrvexView> weak = view;
    view.reset();
    EXPECT_TRUE(env.tearDownViews());
    EXPECT_TRUE(weak.expired());
}

TEST_F(OrvexViewLifetime, AReloadAskedForDuringAnotherSupersedesIt) {
    const std::string path = activateFeedComposition();
    item().setData(Value(true), OrvexItem::Key::isRSSVisualizer);
    auto view = env.makeView();
    env.run.runDue();
    ASSERT_EQ(shownFile(view), path);

    // The second request comes after the first has made its new composition view and before it
    // loads the file into it: the first chain must not load into the second one's empty property.
    view->reloadFile();
    env.run.advance(0.15);
    view->reloadFile();
    env.run.advance(1.0);
    EXPECT_EQ(env.logs.countLog(kFailureLine), 0u) << "the superseded chain fell back";
    EXPECT_EQ(shownFile(view), path);
    EXPECT_FALSE(view->isFileLoaded());
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(OrvexViewLifetime, ACompanionReplyInsideTheReloadWindowKeepsTheUsersFeedComposition) {
    const std::string path = activateFeedComposition();
    companion.setReply(CompanionServer::kChangeIDPath, CompanionServer::json(packetBody("1", "Instant")));
    companion.setReply(CompanionServer::kDataPath, CompanionServer::json(packetBody("1", "Instant")));
    auto view = env.makeView();
    env.run.runDue();  // the direct load finds the feed input: the flag becomes yes and a reload starts
    ASSERT_EQ(item().bool_(OrvexItem::Key::isRSSVisualizer), std::optional<bool>(true));
    env.run.advance(0.05);  // the composition view is gone until the reload makes a new one
    ASSERT_FALSE(view->viewQuartzComposition());

    // The packet lands now, and the input refresh it brings finds no composition to judge.
    ASSERT_TRUE(eventually([&] { return name(view) == "Instant"; }));
    env.run.runDue();
    EXPECT_EQ(item().bool_(OrvexItem::Key::isRSSVisualizer), std::optional<bool>(true));

    for (int tick = 0; tick < 6; ++tick) {
        env.run.advance(0.5);
        eventually([] { return false; }, 0.05);  // replies under way arrive
    }
    EXPECT_EQ(shownFile(view), path);
    EXPECT_EQ(env.logs.countLog(kFailureLine), 0u);
    EXPECT_EQ(item().bool_(OrvexItem::Key::isRSSVisualizer), std::optional<bool>(true));
}

TEST_F(OrvexViewLifetime, OnlyTheLatestPacketWaitsForTheMainQueueAndForItsReapply) {
    auto view = env.makeView();
    env.run.runDue();
    ASSERT_TRUE(eventually([&] { return !view->isDownloadInProgress(); }));
    const std::size_t before = env.run.loop().pendingCount();

    // A companion faster than the main queue: a thousand packets arrive before it runs once.
    constexpr int kReplies = 1000;
    for (int i = 0; i < kReplies; ++i) {
        const std::string body = packetBody("", "Track " + std::to_string(i));
        view->handleVistrelReply("", Value::Bytes(body.begin(), body.end()), nullptr);
    }
    env.run.runDue();
    EXPECT_EQ(name(view), "Track 999");
    // What stays scheduled is one re-apply, not one per packet.
    EXPECT_LE(env.run.loop().pendingCount(), before + 2);

    // The re-apply a second later shows the latest packet again, once.
    view->mutableDataiTunes().erase("Name");
    env.run.advance(1.0);
    EXPECT_EQ(name(view), "Track 999");
}

}  // namespace
