// The companion poll cycle against the companion stand-in on loopback, on the manual clock: ticks of the
// 0.5 s loop are clock steps, replies are real and waited for without moving the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "View/OrvexView.h"
#include "View/VistrelQuery.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSImage.h"
#include "dispatch/WorkerPool.h"
#include "foundation/Base64.h"
#include "servers/CompanionServer.h"
#include "support/CompanionPort.h"
#include "support/ImageFixtures.h"
#include "support/PluginEnvironment.h"

using foundation::Value;
using orvex::test::CompanionPort;
using orvex::test::CompanionServer;

namespace {

constexpr const char* kChange = CompanionServer::kChangeIDPath;
constexpr const char* kData = CompanionServer::kDataPath;
// Replies on loopback, on a machine that may be busy: waits for them end at a generous ceiling.
constexpr double kCeiling = 30.0;

std::size_t countLogLinesWith(const orvex::test::LogCapture& logs, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : logs.logLines()) n += line.find(text) != std::string::npos;
    return n;
}

class CompanionPollConcurrency : public ::testing::Test {
protected:
    explicit CompanionPollConcurrency(
        CompanionServer::Connections connections = CompanionServer::Connections::onePerRequest)
        : server(VistrelQuery::builtInSigningKeys().shortKey, VistrelQuery::builtInSigningKeys().longKey,
                 connections),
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
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kCeiling);
        for (;;) {
            const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !env.run.waitFor(quiet, left)) return false;
            dispatch::WorkerPool::shared().waitIdle();
            if (quiet()) return true;
        }
    }
    bool showsName(const std::string& expected) {
        return env.run.waitFor([&] { return name() == expected; }, kCeiling);
    }
    bool storedID(const std::string& expected) {
        return env.run.waitFor([&] { return view->lastStateID() && *view->lastStateID() == expected; },
                               kCeiling);
    }
    foundation::Value track(const std::string& key) const {
        auto it = view->dataiTunes().find(key);
        return it == view->dataiTunes().end() ? foundation::Value() : it->second;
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

// Against a companion that serves every connection at once and keeps it alive.
class CompanionFloodConcurrency : public CompanionPollConcurrency {
protected:
    CompanionFloodConcurrency()
        : CompanionPollConcurrency(CompanionServer::Connections::concurrentKeepAlive) {}
};

// A baseline JPEG header declaring the size, with no pixels behind it: a few bytes that would decode
// to width × height pixels.
std::string jpegDeclaring(int width, int height) {
    const unsigned char head[] = {0xFF,
                                  0xD8,  // start
                                  0xFF,
                                  0xC0,
                                  0x00,
                                  0x0B,
                                  0x08,  // frame, 8 bits
                                  static_cast<unsigned char>(height >> 8),
                                  static_cast<unsigned char>(height),
                                  static_cast<unsigned char>(width >> 8),
                                  static_cast<unsigned char>(width),
                                  0x01,
                                  0x01,
                                  0x11,
                                  0x00,  // one component
                                  0xFF,
                                  0xDA,
                                  0x00,
                                  0x08,
                                  0x01,
                                  0x01,
                                  0x00,
                                  0x00,
                                  0x3F,
                                  0x00,  // scan
                                  0x00,
                                  0x00,
                                  0xFF,
                                  0xD9};
    return foundation::Base64::encode(head, sizeof head);
}

std::string artworkText(int width, int height) {
    auto image = orvex::test::solidImage(width, height, orvex::test::kBlue);
    auto bitmap = image->representations().front()->bitmapImageRep();
    auto png = bitmap->PNGRepresentation();
    return foundation::Base64::encode(*png);
}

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
    ASSERT_TRUE(server.waitForRequests(1, kCeiling));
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
    ASSERT_TRUE(showsName("First"));
    ASSERT_TRUE(settle(3));
    auto requests = server.requests();
    EXPECT_EQ(requests[0].path, kChange);
    // One data query for the one change, and a change query after it; the two are in flight together,
    // so the stand-in may see them in either order.
    EXPECT_EQ(server.requestCount(kData), 1u);
    EXPECT_GE(server.requestCount(kChange), 2u);
    for (const auto& r : requests) EXPECT_EQ(r.screen, "");  // the data query reuses the change query's value
    ASSERT_TRUE(view->lastStateID());
    EXPECT_EQ(*view->lastStateID(), "A");
    // The same identifier again leads to nothing but the closing step.
    const std::size_t before = server.requestCount();
    tick();
    ASSERT_TRUE(settle(before + 1));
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

// The identifier changes while the data query is out: the change only marks the data as due, and the
// next data query goes out when the first one has closed, never beside it.
TEST_F(CompanionPollConcurrency, AChangeWhileTheDataQueryIsOutSendsTheNextOneWhenItCloses) {
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.setReply(kChange, CompanionServer::json(R"({"ChangeID":"B"})"));
    CompanionServer::Reply slow = packetReply("A", "First");
    slow.delaySeconds = 1.0;
    server.queueReply(kData, slow);
    server.setReply(kData, packetReply("B", "Second"));
    start();
    ASSERT_TRUE(storedID("B"));
    ASSERT_TRUE(env.run.waitFor([&] { return server.requestCount(kData) >= 2; }, kCeiling));
    ASSERT_TRUE(settle(server.requestCount()));
    EXPECT_EQ(server.peakRequestsInFlight(kData), 1u);
    EXPECT_EQ(server.peakRequestsInFlight(kChange), 1u);
    EXPECT_EQ(name(), "Second");
    ASSERT_TRUE(view->lastStateID());
    EXPECT_EQ(*view->lastStateID(), "B");
}

// A reply that declares 200 bytes, sends 13 and goes silent: a local peer polled twice a second gets
// seconds, not the minute a distant server would, and the refusal is logged.
TEST_F(CompanionPollConcurrency, AStalledReplyGivesUpWithinSecondsAndThePollGoesOn) {
    server.queueReply(
        kChange, CompanionServer::cutShort(R"({"ChangeID":")", 200, CompanionServer::Reply::Ending::stall));
    server.setReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    start();
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(countLogLinesWith(env.logs, "timed out"), 1u);
    tick();
    ASSERT_TRUE(storedID("A"));
    ASSERT_TRUE(settle(server.requestCount()));
}

// The artwork of a packet is decoded once, before the main queue sees it: its second delivery shows the
// same image.
TEST_F(CompanionPollConcurrency, APacketsArtworkServesBothItsDeliveries) {
    server.queueReply(kChange, CompanionServer::json(R"({"ChangeID":"A"})"));
    server.setReply(kData,
                    CompanionServer::json(R"({"ChangeID":"A","Data":{"Name":"Cover","Track Artwork":")" +
                                          artworkText(32, 32) + R"("}})"));
    start();
    ASSERT_TRUE(showsName("Cover"));
    ASSERT_TRUE(settle(3));
    auto first = track("Artwork").objectAs<appkit::NSImage>();
    ASSERT_TRUE(first);
    view->mutableDataiTunes().erase("Name");
    env.run.advance(1.0);
    EXPECT_EQ(name(), "Cover");
    EXPECT_EQ(track("Artwork").objectAs<appkit::NSImage>(), first);
    ASSERT_TRUE(settle(server.requestCount()));
}

TEST_F(CompanionFloodConcurrency, AnIdentifierChangingWithEveryReplyKeepsOneQueryOfEachKindInFlight) {
    constexpr std::size_t kReplies = 200;
    auto changing = [](const std::string& prefix) {
        return [prefix](std::size_t serial) {
            return packetReply(prefix + std::to_string(serial), "Track " + prefix + std::to_string(serial));
        };
    };
    server.setReplyMaker(kChange, changing("c"), kReplies);
    server.setReplyMaker(kData, changing("d"), kReplies);
    start();
    // Data queries follow the changes until the stand-in has no new identifier left.
    ASSERT_TRUE(env.run.waitFor([&] { return server.requestCount(kData) > kReplies; }, kCeiling));
    ASSERT_TRUE(settle(server.requestCount()));
    EXPECT_EQ(server.peakRequestsInFlight(kChange), 1u);
    EXPECT_EQ(server.peakRequestsInFlight(kData), 1u);
    EXPECT_LE(server.peakConnections(), 8u);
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
        ASSERT_TRUE(env.run.waitFor(idle, kCeiling));
        env.run.advance(0.5);
    }
    ASSERT_TRUE(env.run.waitFor(idle, kCeiling));
    EXPECT_EQ(view->dataiTunes().at("Name"), Value("Kept"));
    EXPECT_TRUE(env.logs.outputLines().empty());
}

// Replies the view refuses: each kind is logged once however often it comes, naming what was wrong and
// never quoting the body.
TEST(CompanionRefusalConcurrency, EachKindOfRefusedReplyIsLoggedOnceWithoutItsBody) {
    using Ending = CompanionServer::Reply::Ending;
    const std::string secret = R"({"ChangeID":"SECRET-BODY-TEXT")";
    struct Case {
        const char* what;
        CompanionServer::Reply reply;
        const char* logged;
    };
    const Case cases[] = {
        {"reset mid-body", CompanionServer::cutShort(secret, 200, Ending::reset), "connection was lost"},
        {"declares 2 GB", CompanionServer::cutShort(secret, std::size_t{2} << 30, Ending::reset),
         "exceeds maximum size"},
        {"artwork of 8192 x 8192",
         CompanionServer::json(R"({"ChangeID":"SECRET-BODY-TEXT","Data":{"Track Artwork":")" +
                               jpegDeclaring(8192, 8192) + R"("}})"),
         "8192 \u00D7 8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanionServer server(VistrelQuery::builtInSigningKeys().shortKey,
                               VistrelQuery::builtInSigningKeys().longKey);
        CompanionPort port(server.port());
        server.setReply(kChange, c.reply);
        server.setReply(kData, c.reply);
        orvex::test::PluginEnvironment env;
        auto view = env.makeView();
        auto closed = [&](std::size_t requests) {
            return env.run.waitFor(
                [&] {
                    dispatch::WorkerPool::shared().waitIdle();
                    return server.repliedCount() >= requests && !view->isDownloadScheduled() &&
                           !view->isDownloadInProgress();
                },
                kCeiling);
        };
        ASSERT_TRUE(closed(1));
        for (int i = 0; i < 3; ++i) {
            const std::size_t sent = server.requestCount();
            env.run.advance(0.5);
            ASSERT_TRUE(closed(sent + 1));
        }
        ASSERT_TRUE(env.run.waitFor([&] { return countLogLinesWith(env.logs, c.logged) > 0; }, kCeiling));
        EXPECT_EQ(countLogLinesWith(env.logs, c.logged), 1u);
        EXPECT_EQ(countLogLinesWith(env.logs, "SECRET"), 0u);
    }
}
