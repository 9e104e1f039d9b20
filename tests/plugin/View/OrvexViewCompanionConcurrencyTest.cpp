// The companion poll cycle against the companion stand-in on loopback, on the manual clock: ticks of the
// 0.5 s loop are clock steps, replies are real and waited for without moving the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "View/OrvexView.h"
#include "View/VistrelQuery.h"
#include "dispatch/WorkerPool.h"
#include "servers/CompanionServer.h"
#include "support/CompanionPort.h"
#include "support/PluginEnvironment.h"

using foundation::Value;
using orvex::test::CompanionPort;
using orvex::test::CompanionServer;

namespace {

constexpr const char* kChange = CompanionServer::kChangeIDPath;
constexpr const char* kData = CompanionServer::kDataPath;

class CompanionPollConcurrency : public ::testing::Test {
protected:
    CompanionPollConcurrency()
        : server(VistrelQuery::builtInSigningKeys().shortKey, VistrelQuery::builtInSigningKeys().longKey),
          port(server.port()) {}

    ~CompanionPollConcurrency() override {
        // Nothing may still be in flight when the environment goes.
        if (view) settle(server.requestCount());
    }

    // Makes the view as the host does: its first poll goes out during initialisation.
    void start() { view = env.makeView(); }

    // Waits until at least `requests` queries have arrived, all have been answered, no poll is due and
    // the view has closed the last of them. With two queries in flight the in-progress mark follows whichever
    // closed last, so tests with both also wait for what the replies change.
    bool settle(std::size_t requests) {
        auto quiet = [&] {
            return server.requestCount() >= requests && server.repliedCount() == server.requestCount() &&
                   !view->isDownloadScheduled() && !view->isDownloadInProgress();
        };
        // A query start clears the scheduled mark just before it sets the in-progress one: quiet only
        // counts once the global queues have nothing left either.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!env.run.waitFor(quiet)) return false;
            dispatch::WorkerPool::shared().waitIdle();
            if (quiet()) return true;
        }
        return false;
    }
    bool showsName(const std::string& expected) {
        return env.run.waitFor([&] { return name() == expected; });
    }
    bool storedID(const std::string& expected) {
        return env.run.waitFor([&] { return view->lastStateID() && *view->lastStateID() == expected; });
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.path);
        return out;
    }

    std::string name() const {
        auto it = view->dataiTunes().find("Name");
        return it == view->dataiTunes().end() ? "<none>" : it->second.string().value_or("<not text>");
    }

    void tick() { env.run.advance(0.5); }

    static CompanionServer::Reply packetReply(const std::string& changeID, const std::string& name) {
        std::string body = "{";
        if (!changeID.empty()) body += R"("ChangeID":")" + changeID + R"(",)";
        body +=
            R"("Data":{"Name":")" + name + R"(","Artist":"Someone","Time":"3:45","Player State":"Playing"}})";
        return CompanionServer::json(body);
    }

    CompanionServer server;
    CompanionPort port;
    orvex::test::PluginEnvironment env;
    std::shared_ptr<OrvexView> view;
};

}  // namespace

TEST_F(CompanionPollConcurrency, OneSignedChangeQueryPerTickCarryingTheScreenOnceThereIsOne) {
    start();
    ASSERT_TRUE(settle(1));
    env.putInWindow(view, appkit::NSMakeRect(0, 0, 640, 480));
    for (std::size_t n = 2; n <= 5; ++n) {
        tick();
        ASSERT_TRUE(settle(n));
        EXPECT_EQ(server.requestCount(), n);
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].screen, "");  // before the view had a window
    for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].screen, "2");
    for (const auto& r : requests) {
        EXPECT_EQ(r.path, kChange);
        EXPECT_TRUE(r.signatureValid) << r.query;
    }
    EXPECT_NE(requests[0].identifier, requests[1].identifier);
    EXPECT_TRUE(env.logs.outputLines().empty());
}

TEST_F(CompanionPollConcurrency, TicksDuringASlowReplyOnlyMarkAPollAndItsCloseStartsTheNext) {
    CompanionServer::Reply slow = CompanionServer::json("{}");
    slow.delaySeconds = 2.0;
    server.queueReply(kChange, slow);
    start();
    ASSERT_TRUE(server.waitForRequests(1));
    for (int i = 0; i < 4; ++i) tick();  // 2 s of the loop while the reply is out
    EXPECT_TRUE(view->isDownloadScheduled());
    EXPECT_TRUE(view->isDownloadInProgress());
    // The closing step of the slow reply starts the next change query without another tick.
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(paths(), (std::vector<std::string>{kChange, kChange}));
}

TEST_F(CompanionPollConcurrency, NewIdentifierSendsTheDataQueryAtOnceThenAChangeQuery) {
    server.setReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.setReply(kData, packetReply("A", "First"));
    start();
    ASSERT_TRUE(settle(3));
    ASSERT_TRUE(showsName("First"));
    ASSERT_EQ(server.requestCount(), 3u);
    auto requests = server.requests();
    EXPECT_EQ(requests[0].path, kChange);
    // The data query and the following change query are in flight together.
    EXPECT_EQ((std::multiset<std::string>{requests[1].path, requests[2].path}),
              (std::multiset<std::string>{kChange, kData}));
    for (const auto& r : requests) EXPECT_EQ(r.screen, "");  // the data query reuses the change query's value
    ASSERT_TRUE(view->lastStateID());
    EXPECT_EQ(*view->lastStateID(), "A");
    EXPECT_EQ(name(), "First");
    // The same identifier again leads to nothing but the closing step.
    tick();
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(server.requestCount(kData), 1u);
}

TEST_F(CompanionPollConcurrency, PacketIsDeliveredAgainOneSecondLaterWhileItsIdentifierStaysStored) {
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.setReply(kData, packetReply("A", "First"));
    start();
    ASSERT_TRUE(settle(3));
    ASSERT_TRUE(showsName("First"));
    view->mutableDataiTunes().erase("Name");
    tick();
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(name(), "<none>");  // not yet
    env.run.advance(0.5);         // one second after the delivery
    EXPECT_EQ(name(), "First");
    ASSERT_TRUE(settle(5));
}

TEST_F(CompanionPollConcurrency, PacketIsDeliveredOnceWhenAnotherChangeArrivesWithinTheSecond) {
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.setReply(kChange, CompanionServer::json(R"({"ChangeID":"B"})"));
    server.queueReply(kData, packetReply("A", "First"));
    server.setReply(kData, packetReply("B", "Second"));
    start();
    ASSERT_TRUE(settle(3));
    ASSERT_TRUE(showsName("First"));
    tick();  // the change to B, and B's packet, within the second
    ASSERT_TRUE(storedID("B"));
    ASSERT_TRUE(showsName("Second"));
    ASSERT_TRUE(settle(6));
    env.run.advance(0.6);  // past the first packet's second delivery, which does not happen
    EXPECT_EQ(name(), "Second");
    settle(server.requestCount());
}

TEST_F(CompanionPollConcurrency, PacketWithoutIdentifierWhileNoneIsStoredIsDeliveredTwice) {
    server.queueReply(kChange, packetReply("", "Solo"));
    start();
    ASSERT_TRUE(settle(1));
    ASSERT_TRUE(showsName("Solo"));
    EXPECT_FALSE(view->lastStateID());
    view->mutableDataiTunes().erase("Name");
    env.run.advance(1.0);
    EXPECT_EQ(name(), "Solo");
    EXPECT_EQ(server.requestCount(kData), 0u);
}

TEST_F(CompanionPollConcurrency, OnlyABodyThatIsNotJSONPrintsAndAnyStatusIsRead) {
    server.queueReply(kChange, CompanionServer::text("OK"));
    server.queueReply(kChange, CompanionServer::json("{}"));
    server.queueReply(kChange, CompanionServer::json("[]"));
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":7,"Data":"no packet"})"));
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"Z"})", 500));
    start();
    ASSERT_TRUE(settle(1));
    for (std::size_t n = 2; n <= 5; ++n) {
        tick();
        ASSERT_TRUE(settle(n));
    }
    EXPECT_EQ(env.logs.outputLines(),
              (std::vector<std::string>{
                  "queryVistrel(_:requestData:) \U0001F534 Error converting data "
                  "The data couldn\u2019t be read because it isn\u2019t in the correct format."}));
    // The error status's identifier counts like any other.
    ASSERT_TRUE(storedID("Z"));
    ASSERT_TRUE(settle(7));
    EXPECT_EQ(server.requestCount(kData), 1u);
}

TEST(CompanionPollWithoutCompanionConcurrency, EveryTickPollsAgainSilentlyAndTheTrackDataStay) {
    CompanionPort closed(CompanionServer::closedPort());
    orvex::test::PluginEnvironment env;
    auto view = env.makeView();
    view->mutableDataiTunes()["Name"] = Value("Kept");
    auto idle = [&] {
        dispatch::WorkerPool::shared().waitIdle();
        return !view->isDownloadScheduled() && !view->isDownloadInProgress();
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(env.run.waitFor(idle));
        env.run.advance(0.5);
    }
    ASSERT_TRUE(env.run.waitFor(idle));
    EXPECT_EQ(view->dataiTunes().at("Name"), Value("Kept"));
    EXPECT_TRUE(env.logs.outputLines().empty());
}
