/*
 * Exercises a center that calls observers inside the post itself, and a distributed one that holds
 * each notification until the main run loop takes a turn. Observers are shared objects that append
 * what they hear to a list, so one comparison checks who was called, how often and in what order.
 * The distributed tests create a ManualRunLoop before the center and have to turn it before they
 * look for results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSNotificationCenter.h"
#include "support/ManualRunLoop.h"

using foundation::NSDistributedNotificationCenter;
using foundation::NSNotification;
using foundation::NSNotificationCenter;
using foundation::Value;

namespace {

// Each entry joins the name and the object's description, so a "ping" from "a" is kept as "ping/a"
// and one with a null object as "ping/(null)".
struct Listener : foundation::NSObject {
    std::vector<std::string> heard;
    void hear(const NSNotification& note) {
        heard.push_back(note.name() + "/" + note.object().description());
    }
};

TEST(NSNotificationCenterTest, DeliversByNameAndSenderToLiveObserversOnly) {
    NSNotificationCenter center;
    auto any = std::make_shared<Listener>();
    auto named = std::make_shared<Listener>();
    auto fromA = std::make_shared<Listener>();
    auto gone = std::make_shared<Listener>();
    // A missing name or a null object matches everything. Of the three posts below, any therefore
    // hears all, named hears the two pings, and fromA hears only the ping sent by "a".
    center.addObserver(any, &Listener::hear, std::nullopt, Value());
    center.addObserver(named, &Listener::hear, "ping", Value());
    center.addObserver(fromA, &Listener::hear, "ping", Value("a"));
    center.addObserver(gone, &Listener::hear, std::nullopt, Value());
    std::weak_ptr<Listener> weakGone = gone;
    // This drops the only strong reference the test holds, so the weak pointer expires here only
    // if the center holds none of its own.
    gone.reset();
    EXPECT_TRUE(weakGone.expired()) << "the center must not keep its observers alive";

    center.postNotificationName("ping", Value("a"));
    center.postNotificationName("ping", Value("b"));
    center.postNotificationName("pong", Value("a"));

    EXPECT_EQ(any->heard, (std::vector<std::string>{"ping/a", "ping/b", "pong/a"}));
    EXPECT_EQ(named->heard, (std::vector<std::string>{"ping/a", "ping/b"}));
    EXPECT_EQ(fromA->heard, (std::vector<std::string>{"ping/a"}));
    // Four observers were added; the one that died is no longer counted after the posts.
    EXPECT_EQ(center.observationCount(), 3u);
}

TEST(NSNotificationCenterTest, RemovalStopsDeliveryEvenDuringAPost) {
    NSNotificationCenter center;
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    // The first observer is registered before the second, so its closure runs earlier in the same
    // post and removes an observer still waiting its turn. Removal by pointer alone takes both of
    // that observer's registrations, which is why the later "pong" is silent too.
    center.addObserver(
        first, [&](const NSNotification&) { center.removeObserver(second.get()); }, "ping", Value());
    center.addObserver(second, &Listener::hear, "ping", Value());
    center.addObserver(second, &Listener::hear, "pong", Value());
    center.postNotificationName("ping", Value());
    EXPECT_TRUE(second->heard.empty());
    center.postNotificationName("pong", Value());
    EXPECT_TRUE(second->heard.empty());

    auto third = std::make_shared<Listener>();
    center.addObserver(third, &Listener::hear, "ping", Value());
    center.addObserver(third, &Listener::hear, "pong", Value());
    // Naming "ping" limits the removal to that registration; the one for "pong" stays and still
    // delivers.
    center.removeObserver(third.get(), std::string("ping"), Value());
    center.postNotificationName("ping", Value());
    center.postNotificationName("pong", Value());
    EXPECT_EQ(third->heard, (std::vector<std::string>{"pong/(null)"}));
}

TEST(NSDistributedNotificationCenterTest, DeliversOnTheNextTurnOfTheMainRunLoop) {
    orvex::test::ManualRunLoop run;
    auto center = std::make_shared<NSDistributedNotificationCenter>();
    auto listener = std::make_shared<Listener>();
    center->addObserver(listener, &Listener::hear, "com.example.playerInfo", Value());
    center->postNotificationName("com.example.playerInfo", std::string("com.example.player"),
                                 Value(Value::Dictionary{{"Player State", "Playing"}}));
    // Posting only queues the notification, so nothing may be heard until runDue gives the loop
    // its turn.
    EXPECT_TRUE(listener->heard.empty());
    run.runDue();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"com.example.playerInfo/com.example.player"}));
}

TEST(NSDistributedNotificationCenterConcurrency, PostsFromAnyThreadArriveOnTheMainThread) {
    orvex::test::ManualRunLoop run;
    auto center = std::make_shared<NSDistributedNotificationCenter>();
    const auto mainThread = std::this_thread::get_id();
    auto listener = std::make_shared<Listener>();
    // A plain int is enough because the handler touches it on the main thread only, the same
    // thread that reads it in waitFor.
    int received = 0;
    center->addObserver(
        listener,
        [&](const NSNotification&) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            ++received;
        },
        "tick", Value());
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 100; ++i) center->postNotificationName("tick", std::string("poster"));
        });
    }
    // Registrations change on the main thread while the posts arrive.
    std::vector<std::shared_ptr<Listener>> extra;
    // Nobody posts "other", so these listeners hear nothing. They exist to change the
    // registrations between turns, and the vector keeps them alive meanwhile.
    for (int i = 0; i < 50; ++i) {
        extra.push_back(std::make_shared<Listener>());
        center->addObserver(extra.back(), &Listener::hear, "other", Value());
        run.runDue();
    }
    // The threads use locals by reference and must end before those go away. After the joins all 4
    // x 100 posts have been made, and waitFor turns the loop for whatever is still queued.
    for (auto& poster : posters) poster.join();
    EXPECT_TRUE(run.waitFor([&] { return received == 400; }));
}

}  // namespace
