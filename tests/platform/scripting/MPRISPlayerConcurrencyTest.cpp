// The desktop's music players on a session bus of the test's own, followed from the bus thread and
// answered on the main run loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "appkit/NSBitmapImageRep.h"
#include "foundation/NSDistributedNotificationCenter.h"
#include "scripting/MPRISPlayer.h"
#include "scripting/PlayerProperties.h"
#include "scripting/SBApplication.h"
#include "scripting/iTunesApplication.h"
#include "servers/FeedServer.h"
#include "support/MPRISTestPlayer.h"
#include "support/ManualRunLoop.h"
#include "support/SessionBus.h"
#include "support/TemporaryHome.h"

namespace {

using foundation::Value;
using nlohmann::json;
using orvex::test::MPRISTestPlayer;
using scripting::MPRISPlayer;

// Names the scripted application the backend stands in for. The notification name, the
// notification's object and the application lookup are all built from it, so they have to agree.
constexpr const char* kBundle = "com.apple.iTunes";

// Keeps the user info of each matching notification in order of arrival, so the last entry is the
// latest state. Notifications from another object are dropped here, because the observer is
// registered without one.
struct Listener : foundation::NSObject {
    std::vector<Value> heard;
    void hear(const foundation::NSNotification& note) {
        if (note.object() == Value(std::string(kBundle) + ".player")) heard.push_back(note.userInfo());
    }
};

// Collects error codes in the order the failures happen. The nil it returns becomes the result of
// the failed event, which the events test checks.
struct FailureDelegate : scripting::SBApplicationDelegate {
    std::vector<long> codes;
    Value eventDidFail(const std::shared_ptr<foundation::NSAppleEventDescriptor>&,
                       const std::shared_ptr<foundation::NSError>& error) override {
        codes.push_back(error->code());
        return {};
    }
};

class MPRISPlayerConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.started());
        listener = std::make_shared<Listener>();
        foundation::NSDistributedNotificationCenter::defaultCenter()->addObserver(
            listener, &Listener::hear, std::string(kBundle) + ".playerInfo", Value());
    }
    // Runs even when SetUp fails, and backend is null until follow() is called, hence the check.
    // The players leave first, while the backend is still installed, and the observer is removed
    // last.
    void TearDown() override {
        players.clear();
        if (backend) backend->uninstall();
        foundation::NSDistributedNotificationCenter::defaultCenter()->removeObserver(listener.get());
    }
    // Without a name the backend may choose among all the players; with one it accepts only that
    // player. Passing the private bus address keeps players on the real desktop out of the test.
    // It works before or after start(), and tests use both orders.
    void follow(std::optional<std::string> name = std::nullopt) {
        backend = MPRISPlayer::install(kBundle, std::move(name), bus.address());
    }
    // The vector holds pointers, so the returned reference stays valid when more players are
    // added. It ends when TearDown clears the list. EXPECT is used because a fatal assertion is
    // not allowed in a function that returns a value.
    MPRISTestPlayer& start(const std::string& name, const json& properties) {
        players.push_back(std::make_unique<MPRISTestPlayer>(bus.address(), name, properties));
        EXPECT_TRUE(players.back()->ready()) << name;
        return *players.back();
    }
    bool waitFor(const std::function<bool()>& pred) { return run.waitFor(pred, 20.0); }
    // Looks at the latest notification only, so it returns at once if that state was already the
    // last one heard. It proves a new notification only when a different state came before.
    bool heardState(const std::string& state) {
        return waitFor([&] {
            return !listener->heard.empty() && listener->heard.back()["Player State"] == Value(state);
        });
    }
    std::shared_ptr<scripting::iTunesTrack> track() { return backend->currentTrack(); }
    // Gives an empty text when there is no track or its name is not a string, so it can be polled
    // while players come and go.
    std::string title() {
        auto t = track();
        return t && t->name.stringPtr() ? *t->name.stringPtr() : "";
    }
    // The side length is what makes two covers differ in their bytes, since the colour is fixed.
    // Reusing a name overwrites the file, which the fixed artwork test depends on.
    std::string writePNG(const std::string& name, int side) {
        appkit::RGBAPixels pixels{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4, 0x80)};
        auto png = *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
        const std::string path = home.path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        return path;
    }
    static Value::Bytes fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Value::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Metadata in the units MPRIS uses, which the backend converts: a rating of 0.8 becomes 80,
    // and a length of 225,000,000 microseconds is 225 seconds, shown as 3:45. The two artists are
    // joined into one text. The track id is the same for each song, so a test that needs a
    // different track must replace it.
    static json song(const std::string& title, const std::string& artUrl = "") {
        json m{{"mpris:trackid", "/org/orvex/track/1"},
               {"xesam:title", title},
               {"xesam:artist", {"The Band", "Guest"}},
               {"xesam:album", "The Album"},
               {"xesam:genre", {"Rock"}},
               {"xesam:composer", {"Someone"}},
               {"xesam:trackNumber", 4},
               {"xesam:discNumber", 2},
               {"xesam:useCount", 12},
               {"xesam:userRating", 0.8},
               {"mpris:length", 225'000'000},
               {"xesam:contentCreated", "2007-04-13T00:00:00Z"}};
        if (!artUrl.empty()) m["mpris:artUrl"] = artUrl;
        return m;
    }

    orvex::test::ManualRunLoop run;
    orvex::test::TemporaryHome home;
    // Declared before the backend and the players, so it is destroyed after them.
    orvex::test::SessionBus bus;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<MPRISPlayer> backend;
    std::vector<std::unique_ptr<MPRISTestPlayer>> players;
};

TEST_F(MPRISPlayerConcurrency, FollowsAPlayerThroughPlayPauseTrackChangesAndQuit) {
    follow();
    EXPECT_FALSE(backend->isRunning());
    const std::string cover = writePNG("cover.png", 8);
    auto& player = start("orvextest", MPRISTestPlayer::playing(song("First", "file://" + cover)));

    // Waits for the artwork as well as the track, because the cover is loaded separately and may
    // arrive later.
    ASSERT_TRUE(waitFor([&] { return backend->isRunning() && track() && !track()->artworks.empty(); }));
    EXPECT_EQ(backend->chosenBusName(), "org.mpris.MediaPlayer2.orvextest");
    EXPECT_EQ(backend->playerState(), scripting::iTunesEPlSPlaying);
    auto t = track();
    EXPECT_EQ(t->name, Value("First"));
    EXPECT_EQ(t->artist, Value("The Band, Guest"));
    EXPECT_EQ(t->album, Value("The Album"));
    EXPECT_EQ(t->genre, Value("Rock"));
    EXPECT_EQ(t->composer, Value("Someone"));
    EXPECT_EQ(t->trackNumber, Value(4));
    EXPECT_EQ(t->discNumber, Value(2));
    EXPECT_EQ(t->playedCount, Value(12));
    EXPECT_EQ(t->rating, Value(80));
    EXPECT_EQ(t->time, Value("3:45"));
    EXPECT_EQ(t->year, Value(2007));
    // The metadata carries no totals, so these stay nil and do not turn into 0.
    EXPECT_TRUE(t->trackCount.isNil());
    EXPECT_TRUE(t->discCount.isNil());
    // The artwork's raw data is the file's own bytes, not a picture decoded and encoded again.
    EXPECT_EQ(*t->artworks.front()->rawData().bytes(), fileBytes(cover));
    ASSERT_TRUE(heardState("Playing"));
    EXPECT_EQ(listener->heard.back()["Artwork Count"], Value(1));

    // Only the status is sent, so the rest of what is known about the player has to be kept. A
    // paused player still counts as running.
    ASSERT_TRUE(player.set({{"PlaybackStatus", "Paused"}}));
    ASSERT_TRUE(heardState("Paused"));
    EXPECT_EQ(backend->playerState(), scripting::iTunesEPlSPaused);
    EXPECT_TRUE(backend->isRunning());

    // A track without art has no artwork; the previous track's does not stay.
    ASSERT_TRUE(player.set({{"PlaybackStatus", "Playing"}, {"Metadata", song("Second")}}));
    ASSERT_TRUE(waitFor([&] { return title() == "Second"; }));
    EXPECT_TRUE(track()->artworks.empty());
    ASSERT_TRUE(heardState("Playing"));
    EXPECT_EQ(listener->heard.back()["Artwork Count"], Value(0));

    const std::string other = writePNG("other.png", 4);
    ASSERT_TRUE(player.set({{"Metadata", song("Third", "file://" + other)}}));
    ASSERT_TRUE(waitFor([&] { return title() == "Third" && !track()->artworks.empty(); }));
    EXPECT_EQ(*track()->artworks.front()->rawData().bytes(), fileBytes(other));

    // Counted before quitting, to show that the Stopped state came in a notification of its own.
    const std::size_t before = listener->heard.size();
    ASSERT_TRUE(player.quit());
    ASSERT_TRUE(waitFor([&] { return !backend->isRunning(); }));
    ASSERT_TRUE(heardState("Stopped"));
    EXPECT_GT(listener->heard.size(), before);
    EXPECT_EQ(track(), nullptr);
}

// Players that write every cover to one fixed file: the same address, other bytes.
TEST_F(MPRISPlayerConcurrency, ReadsAFixedArtworkFileAgainForANewTrackOrWhenTheFileChanged) {
    follow();
    const std::string cover = writePNG("cover.png", 8);
    auto& player = start("orvextest", MPRISTestPlayer::playing(song("First", "file://" + cover)));
    auto shows = [&](const std::string& path) {
        // The expected bytes are read once, when the lambda is called, and kept for the whole
        // wait. It must therefore be called after the cover has been written.
        return waitFor([&, bytes = fileBytes(path)] {
            return track() && !track()->artworks.empty() &&
                   *track()->artworks.front()->rawData().bytes() == bytes;
        });
    };
    ASSERT_TRUE(shows(cover));

    // A new track (its own track id) whose cover went to the same file.
    writePNG("cover.png", 6);
    // The address stays the same and only the track id and title change, so a cache keyed on the
    // address alone would still show the 8-pixel cover in place of the 6-pixel one.
    auto second = song("Second", "file://" + cover);
    second["mpris:trackid"] = "/org/orvex/track/2";
    ASSERT_TRUE(player.set({{"Metadata", second}}));
    EXPECT_TRUE(shows(cover));

    // The same track, its cover rewritten (another size), then any change of the player's state.
    writePNG("cover.png", 12);
    // Neither the metadata nor the address is sent again; the status change alone has to make the
    // backend notice that the file is different.
    ASSERT_TRUE(player.set({{"PlaybackStatus", "Paused"}}));
    EXPECT_TRUE(shows(cover));
}

TEST_F(MPRISPlayerConcurrency, ChoosesTheNamedPlayerElseThePlayingOneElseTheFirst) {
    auto& first = start("alpha", {{"PlaybackStatus", "Paused"}, {"Metadata", song("Alpha")}});
    start("beta", {{"PlaybackStatus", "Stopped"}, {"Metadata", song("Beta")}});
    follow();
    // Once the bus has been scanned the choice must already be made, so the next check does not
    // wait.
    ASSERT_TRUE(waitFor([&] { return backend->hasScannedBus(); }));
    // Both were there at the start: the first in name order.
    EXPECT_EQ(backend->chosenBusName(), "org.mpris.MediaPlayer2.alpha");
    ASSERT_TRUE(waitFor([&] { return backend->chosenBusName() == "org.mpris.MediaPlayer2.alpha"; }));
    // A playing player takes over from the paused one already chosen. When it quits nothing is
    // playing, so the choice falls back to the first name, alpha, and after that to beta, although
    // beta is stopped.
    auto& playing = start("gamma.instance7", MPRISTestPlayer::playing(song("Gamma")));
    ASSERT_TRUE(waitFor([&] { return title() == "Gamma"; }));
    ASSERT_TRUE(playing.quit());
    ASSERT_TRUE(waitFor([&] { return title() == "Alpha"; }));
    // The player leaving was not the only one: another takes its place at once.
    EXPECT_TRUE(backend->isRunning());
    ASSERT_TRUE(first.quit());
    ASSERT_TRUE(waitFor([&] { return title() == "Beta"; }));
}

TEST_F(MPRISPlayerConcurrency, ANamedPlayerIsTheOnlyOneFollowed) {
    start("loud", MPRISTestPlayer::playing(song("Loud")));
    follow("quiet");
    // Only the named player counts: another one playing is not it.
    run.waitFor([] { return false; }, 0.5);
    EXPECT_FALSE(backend->isRunning());
    // The name "quiet" also matches with an instance suffix after a dot, as players that allow
    // several copies use.
    auto& quiet = start("quiet.instance2", {{"PlaybackStatus", "Paused"}, {"Metadata", song("Quiet")}});
    ASSERT_TRUE(waitFor([&] { return title() == "Quiet"; }));
    EXPECT_EQ(backend->playerState(), scripting::iTunesEPlSPaused);
    ASSERT_TRUE(quiet.quit());
    // The other player is still playing at this point, yet the backend reports that nothing runs.
    ASSERT_TRUE(waitFor([&] { return !backend->isRunning(); }));
}

TEST_F(MPRISPlayerConcurrency, ReadsLooselyTypedMetadataAndLeavesOutWhatIsUnusable) {
    follow();
    // An entry with "type" and "value" sets the D-Bus type that is sent: s is a string, u and i
    // are 32-bit unsigned and signed integers, t is a 64-bit unsigned one. A single string is
    // accepted as the artist and an integer 1 as the full rating, 100. 61,000,000 microseconds
    // become 1:01. A disc number or year that cannot be read is nil and does not spoil the other
    // fields.
    json metadata{{"xesam:title", "Loose"},
                  {"xesam:artist", {{"type", "s"}, {"value", "Just One"}}},
                  {"xesam:trackNumber", {{"type", "u"}, {"value", 9}}},
                  {"xesam:discNumber", {{"type", "s"}, {"value", "two"}}},
                  {"xesam:userRating", {{"type", "i"}, {"value", 1}}},
                  {"mpris:length", {{"type", "t"}, {"value", 61'000'000}}},
                  {"xesam:contentCreated", "someday"}};
    start("loose", MPRISTestPlayer::playing(metadata));
    ASSERT_TRUE(waitFor([&] { return title() == "Loose"; }));
    auto t = track();
    EXPECT_EQ(t->artist, Value("Just One"));
    EXPECT_EQ(t->trackNumber, Value(9));
    EXPECT_TRUE(t->discNumber.isNil());
    EXPECT_EQ(t->rating, Value(100));
    EXPECT_EQ(t->time, Value("1:01"));
    EXPECT_TRUE(t->year.isNil());
    EXPECT_TRUE(t->album.isNil());
}

TEST_F(MPRISPlayerConcurrency, FetchesHttpArtworkAndRefusesFilesThatAreNotRegular) {
    orvex::test::FeedServer server;
    appkit::RGBAPixels pixels{6, 6, std::vector<std::uint8_t>(6 * 6 * 4, 0x40)};
    auto png = *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
    server.serve("/cover.png",
                 orvex::test::FeedServer::Reply::document(std::string(png.begin(), png.end()), "image/png"));
    server.serve("/missing.png", orvex::test::FeedServer::Reply::withStatus(404));
    follow();
    auto& player = start("web", MPRISTestPlayer::playing(song("Web", server.url("/cover.png"))));
    ASSERT_TRUE(waitFor([&] { return track() && !track()->artworks.empty(); }));
    EXPECT_EQ(*track()->artworks.front()->rawData().bytes(), png);

    // A FIFO would block a reader that opened it plainly; it gives no artwork, as a 404 does.
    const std::string fifo = home.path() + "/cover.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& url :
         {"file://" + fifo, server.url("/missing.png"), std::string("data:image/png;base64,AAAA"),
          "file://" + home.path() + "/none.png"}) {
        // The track arrives before any artwork would, so an empty list seen right away would prove
        // nothing; the extra 0.3 gives a wrong cover time to appear. The track named Between
        // resets the title. Without it the next round would find "No Art" already there and check
        // the old track.
        ASSERT_TRUE(player.set({{"Metadata", song("No Art", url)}}));
        ASSERT_TRUE(waitFor([&] { return title() == "No Art"; })) << url;
        run.waitFor([] { return false; }, 0.3);
        EXPECT_TRUE(track()->artworks.empty()) << url;
        ASSERT_TRUE(player.set({{"Metadata", song("Between")}}));
        ASSERT_TRUE(waitFor([&] { return title() == "Between"; }));
    }
}

TEST_F(MPRISPlayerConcurrency, EventsMPRISCannotCarryFailAndABusThatGoesAwayTakesThePlayerWithIt) {
    follow();
    start("events", MPRISTestPlayer::playing(song("Events")));
    ASSERT_TRUE(waitFor([&] { return title() == "Events"; }));
    auto application = scripting::SBApplication::applicationWithBundleIdentifier(kBundle);
    auto delegate = std::make_shared<FailureDelegate>();
    application->setDelegate(delegate);
    // A successful read adds no code to the delegate, so the two codes checked below belong to the
    // two requests that follow.
    EXPECT_EQ(scripting::iTunesApplication(application).playerState(), scripting::iTunesEPlSPlaying);
    auto event = foundation::NSAppleEventDescriptor::appleEventWithEventClass(
        foundation::fourCharCode("hook"), foundation::fourCharCode("PlPs"));
    EXPECT_TRUE(application->sendEvent(event).isNil());
    EXPECT_TRUE(application->propertyWithCode(foundation::fourCharCode("pVol")).isNil());
    EXPECT_EQ(delegate->codes, (std::vector<long>{scripting::eventNotHandled, scripting::eventNotHandled}));

    // The player does not quit here; the lost connection alone must clear the state and send the
    // Stopped notification.
    bus.stop();
    ASSERT_TRUE(waitFor([&] { return !backend->isRunning(); }));
    ASSERT_TRUE(heardState("Stopped"));
    // Not running: events fail as they do for any player that is not running.
    application->propertyWithCode(scripting::kPlayerPropertyPlayerState);
    // The same kind of request succeeded while the player ran. The code now says that the
    // application is not running, which differs from the one for an event MPRIS has no counterpart
    // for.
    EXPECT_EQ(delegate->codes.back(), scripting::procNotFound);
}

}  // namespace
