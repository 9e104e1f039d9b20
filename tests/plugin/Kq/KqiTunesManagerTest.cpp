/*
 * Drives a music player bridge against a scripted player on a manual clock, and checks which
 * messages reach its observers, in what order and at what time. A test usually calls start to
 * build the bridge, the player and two observers, then posts a player notification or calls the
 * bridge directly, and moves the run loop on. Both observers write into one journal, so a single
 * comparison covers order, time and silence. The system version must be set before start, because
 * it decides the bundle identifier that names the player and its notifications. The later tests
 * feed artwork objects to the bridge and read captured log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kq/Classes/KqiTunesManager.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSImage.h"
#include "appkit/NSWorkspace.h"
#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSException.h"
#include "foundation/NSProcessInfo.h"
#include "scripting/ScriptedArtwork.h"
#include "scripting/ScriptedPlayer.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using foundation::Value;
using scripting::ScriptedPlayer;

namespace {

// Writes each message it hears as "<name> <message>@<time>" into a shared journal.
class RecordingObserver : public MusicPlayerObserver {
public:
    // The journal and the run loop are held by reference, so both must outlive the observer; the
    // fixture declares them before the bridge and the observers for that reason.
    RecordingObserver(std::vector<std::string>& journal, orvex::test::ManualRunLoop& run, std::string name,
                      bool optionalMessages)
        : journal_(journal), run_(run), name_(std::move(name)), optional_(optionalMessages) {}
    void trackChanged(const Value& info) override {
        // The journal keeps only the message name, so the payload is stored here for tests that
        // look inside it.
        infos.push_back(info);
        note("trackChanged");
    }
    void itunesDidClose() override { note("itunesDidClose"); }
    void clearSongIDWithArtworkCount(const Value& count) override {
        note("clearSongIDWithArtworkCount(" + count.description() + ")");
    }
    // The optional messages are written down even when this answers false, so a bridge that sent
    // one without asking first would show up as an extra journal line.
    bool implementsPlayerDidPause() const override { return optional_; }
    void playerDidPause() override { note("playerDidPause"); }
    bool implementsPlayerDidStop() const override { return optional_; }
    void playerDidStop() override { note("playerDidStop"); }

    std::vector<Value> infos;

private:
    void note(const std::string& message) {
        char time[32];
        // %g drops trailing zeros and rounds to six significant digits, so 4.0 reads "4" and a sum
        // of small steps still reads "0.3".
        std::snprintf(time, sizeof time, "%g", run_.clock().now());
        journal_.push_back(name_ + " " + message + "@" + time);
    }
    std::vector<std::string>& journal_;
    orvex::test::ManualRunLoop& run_;
    std::string name_;
    bool optional_;
};

using Journal = std::vector<std::string>;

// PNG bytes of a plain bitmap of that size.
foundation::Value::Bytes pngOfSize(int width, int height) {
    // Four bytes per pixel, all with the same value; callers compare only the decoded size, or
    // just whether there is an image, so the colour does not matter.
    appkit::RGBAPixels pixels{width, height,
                              std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80)};
    return *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
}

class KqiTunesManagerTest : public ::testing::Test {
protected:
    // Before 10.15 the bridge talks to iTunes.
    void SetUp() override { useSystem({10, 13, 6}); }
    // Tests that never call start leave both pointers null, hence the checks. The process
    // information is shared by the whole test program, so the version is put back for whatever
    // runs next.
    void TearDown() override {
        if (bridge) bridge->cleanup();
        if (player) player->uninstall();
        foundation::NSProcessInfo::processInfo().setOperatingSystemVersion({14, 0, 0});
    }
    void useSystem(foundation::NSOperatingSystemVersion version) {
        foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(version);
    }
    // A player of the current system's kind, and a bridge with one observer that takes the optional
    // messages ("full") and one that does not ("plain").
    void start(bool running, std::uint32_t state = scripting::iTunesEPlSPlaying) {
        // The bridge comes first because its bundle identifier says which player to install.
        bridge = std::make_shared<KqiTunesManager>()->init();
        player = ScriptedPlayer::install(bridge->bundleIDiTunesMusic());
        player->setRunning(running);
        player->setPlayerState(state);
        track = std::make_shared<scripting::iTunesTrack>();
        track->name = "Song";
        player->setCurrentTrack(track);
        full = std::make_shared<RecordingObserver>(journal, run, "full", true);
        plain = std::make_shared<RecordingObserver>(journal, run, "plain", false);
        // The order of adding shows in the journals: a message for both observers is written by
        // "full" before "plain".
        bridge->addObserver(full);
        bridge->addObserver(plain);
    }
    // Name and sender both derive from the bridge's bundle identifier, for example
    // "com.apple.iTunes.playerInfo" from "com.apple.iTunes.player". Passing a sender changes that
    // part alone and keeps the matching name.
    void post(Value userInfo, const std::string& sender = "") {
        const std::string id = bridge->bundleIDiTunesMusic();
        foundation::NSDistributedNotificationCenter::defaultCenter()->postNotificationName(
            id + ".playerInfo", sender.empty() ? id + ".player" : sender, std::move(userInfo));
    }
    static Value info(const char* state, Value count = 1) {
        return Value(Value::Dictionary{{"Player State", state}, {"Artwork Count", count}});
    }

    // Members are destroyed in reverse order, so the observers, player and bridge go before the
    // journal and run loop they may still refer to.
    orvex::test::ManualRunLoop run;
    orvex::test::TemporaryHome home;
    orvex::test::LogCapture log;
    Journal journal;
    std::shared_ptr<KqiTunesManager> bridge;
    std::shared_ptr<ScriptedPlayer> player;
    std::shared_ptr<scripting::iTunesTrack> track;
    std::shared_ptr<RecordingObserver> full, plain;
};

TEST_F(KqiTunesManagerTest, ThePlayerFollowsTheSystemVersion) {
    // The cases lie on both sides of the change: 10.14.6 still gets iTunes, while 10.15.0 is the
    // first version listed that gets Music.
    const struct {
        foundation::NSOperatingSystemVersion version;
        const char* bundleID;
    } cases[] = {
        {{10, 15, 0}, "com.apple.Music"}, {{14, 0, 0}, "com.apple.Music"}, {{10, 14, 6}, "com.apple.iTunes"}};
    for (const auto& c : cases) {
        useSystem(c.version);
        // This local hides the fixture's member, which stays null, so TearDown will not clean it
        // up and the loop has to.
        auto bridge = std::make_shared<KqiTunesManager>()->init();
        EXPECT_EQ(bridge->bundleIDiTunesMusic(), c.bundleID);
        EXPECT_EQ(bridge->isAppAvailableMusic(), std::string(c.bundleID) == "com.apple.Music");
        EXPECT_EQ(bridge->isAppAvailableiTunes(), !bridge->isAppAvailableMusic());
        EXPECT_EQ(bridge->sbApp()->bundleIdentifier(), c.bundleID);
        // The two typed accessors wrap one and the same application, whichever player the system
        // has.
        EXPECT_EQ(bridge->iTunesApp().application(), bridge->musicApp().application());
        bridge->cleanup();
    }
}

TEST_F(KqiTunesManagerTest, ANotificationFromAnotherSenderIsIgnored) {
    useSystem({10, 15, 0});
    start(true);
    // The name is the Music one the bridge expects, and just the sender belongs to iTunes.
    post(info("Playing"), "com.apple.iTunes.player");
    run.advance(2.0);
    EXPECT_TRUE(journal.empty());
    // No query went to the player either, so the notification was dropped before any read.
    EXPECT_EQ(player->eventCount(), 0u);
}

TEST_F(KqiTunesManagerTest, PlayingSendsTheTrackAndTheTimeOfTheRead) {
    start(true);
    // Moving the clock away from zero before posting shows that the stamps come from the time of
    // the read.
    run.clock().setNow(4.0);
    post(info("Playing"));
    run.runDue();
    // The artwork count reaches both observers before the track reaches either of them.
    EXPECT_EQ(journal,
              (Journal{"full clearSongIDWithArtworkCount(1)@4", "plain clearSongIDWithArtworkCount(1)@4",
                       "full trackChanged@4", "plain trackChanged@4"}));
    ASSERT_EQ(full->infos.size(), 1u);
    const Value& sent = full->infos[0];
    ASSERT_TRUE(sent.dictionary());
    EXPECT_EQ(sent.dictionary()->size(), 2u);
    EXPECT_EQ(sent["TrackData"].object(), track);
    // runDue leaves the clock where it is, so the date sent can be compared exactly.
    EXPECT_EQ(sent["Date"], Value::date(run.clock().date()));

    // Playing with no current track sends nothing; neither do fast forwarding and rewinding.
    journal.clear();
    // The state is still playing here, so the missing track alone keeps the bridge quiet. The
    // track is put back before the loop, where the state alone has to do it.
    player->setCurrentTrack(nullptr);
    bridge->updateiTunesInfo();
    player->setCurrentTrack(track);
    for (auto state : {scripting::iTunesEPlSFastForwarding, scripting::iTunesEPlSRewinding}) {
        player->setPlayerState(state);
        bridge->updateiTunesInfo();
    }
    run.advance(2.0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(KqiTunesManagerTest, PausedReadsAtOnceChecksForAQuitAndReadsAgainAfterASecond) {
    start(true, scripting::iTunesEPlSPaused);
    // A null count is passed on rather than replaced; its description is "(null)", which gives the
    // doubled brackets in the expected lines.
    post(info("Paused", Value()));
    run.runDue();
    EXPECT_EQ(journal, (Journal{"full clearSongIDWithArtworkCount((null))@0",
                                "plain clearSongIDWithArtworkCount((null))@0", "full playerDidPause@0"}));
    // The player quits between the read and the quit check 0.3 s later.
    journal.clear();
    // The clock goes to 0.2, where the player quits, and then to 1.7. The check at 0.3 and the
    // re-read at 1 each find the player gone, so closing is reported twice to both observers.
    run.advance(0.2);
    player->setRunning(false);
    run.advance(1.5);
    EXPECT_EQ(journal, (Journal{"full itunesDidClose@0.3", "plain itunesDidClose@0.3",
                                "full itunesDidClose@1", "plain itunesDidClose@1"}));
}

TEST_F(KqiTunesManagerTest, PausedWhileThePlayerStaysReadsTwice) {
    start(true, scripting::iTunesEPlSPaused);
    post(info("Paused"));
    run.advance(3.0);
    // The quit check at 0.3 finds the player running and leaves no trace. The re-read at 1 repeats
    // the pause but not the artwork count, which belongs to the notification, and nothing more
    // follows up to 3 s.
    EXPECT_EQ(journal,
              (Journal{"full clearSongIDWithArtworkCount(1)@0", "plain clearSongIDWithArtworkCount(1)@0",
                       "full playerDidPause@0", "full playerDidPause@1"}));
}

TEST_F(KqiTunesManagerTest, StoppedReachesOnlyObserversThatTakeIt) {
    start(true, scripting::iTunesEPlSStopped);
    post(info("Stopped"));
    run.advance(2.0);
    // Unlike a pause, a stop is not read a second time within the two seconds.
    EXPECT_EQ(journal, (Journal{"full clearSongIDWithArtworkCount(1)@0",
                                "plain clearSongIDWithArtworkCount(1)@0", "full playerDidStop@0"}));
}

TEST_F(KqiTunesManagerTest, ANotificationWhileThePlayerIsNotRunningMeansItClosed) {
    start(false);
    post(info("Paused"));
    run.runDue();
    // The artwork count is not announced when the player is not running; closing takes its place.
    EXPECT_EQ(journal, (Journal{"full itunesDidClose@0", "plain itunesDidClose@0"}));
    // The pause re-read stays scheduled and finds the player gone too.
    run.advance(1.0);
    // Two lines come from the notification and two from the re-read one second later.
    EXPECT_EQ(journal.size(), 4u);
    // Finding out that the player does not run costs no event.
    EXPECT_EQ(player->eventCount(), 0u);
}

TEST_F(KqiTunesManagerTest, AnObserverAddedTwiceHearsTwiceAndIsRemovedEntirely) {
    start(false);
    // start has already added this observer once, so the list becomes full, plain, full, and
    // messages follow that order.
    bridge->addObserver(full);
    EXPECT_EQ(bridge->observers().size(), 3u);
    bridge->itunesDidClose();
    EXPECT_EQ(journal, (Journal{"full itunesDidClose@0", "plain itunesDidClose@0", "full itunesDidClose@0"}));
    journal.clear();
    // One removal drops both entries of the observer, not just the first.
    bridge->removeObserver(full);
    bridge->itunesDidClose();
    EXPECT_EQ(journal, (Journal{"plain itunesDidClose@0"}));
}

TEST_F(KqiTunesManagerTest, AnInvalidConnectionMeansThePlayerHasGone) {
    const struct {
        long code;
        // The expected time 0 fits the first case only because it runs first; each case moves the
        // clock on by a second.
        Journal expected;
    } cases[] = {{scripting::connectionInvalid, {"full itunesDidClose@0", "plain itunesDidClose@0"}},
                 {scripting::procNotFound, {}}};
    for (const auto& c : cases) {
        start(true);
        player->failNextEvents(c.code);
        // The scripted state is playing, so the false answer comes from the failed event.
        EXPECT_FALSE(bridge->isPlayingState());
        EXPECT_TRUE(journal.empty()) << "the failure is answered at the next turn, not during the event";
        run.advance(1.0);
        EXPECT_EQ(journal, c.expected) << c.code;
        journal.clear();
        // start replaces the bridge and the player in the next round, so this pair is taken down
        // here; TearDown sees only the last one.
        bridge->cleanup();
        player->uninstall();
    }
}

TEST_F(KqiTunesManagerTest, AnUnknownStateIsReadAgainEveryThreeTenthsOfASecond) {
    start(true, 0x3F3F3F3F);
    bridge->updateiTunesInfo();
    const std::size_t perRead = 2;  // the state and the current track
    EXPECT_EQ(player->eventCount(), perRead);
    run.advance(0.95);
    // Reads fall at 0, 0.3, 0.6 and 0.9 s, which makes four of them by 0.95 s.
    EXPECT_EQ(player->eventCount(), 4 * perRead);
    // The state settles: the read at 1.2 s sees playing and stops re-reading.
    player->setPlayerState(scripting::iTunesEPlSPlaying);
    run.advance(3.0);
    // One more read at 1.2 s and then none up to 3.95 s, since a known state ends the series.
    EXPECT_EQ(player->eventCount(), 5 * perRead);
    EXPECT_EQ(journal, (Journal{"full trackChanged@1.2", "plain trackChanged@1.2"}));

    // Until the player stops running.
    journal.clear();
    player->setPlayerState(0);
    bridge->updateiTunesInfo();
    run.advance(0.1);
    player->setRunning(false);
    run.advance(3.0);
    // The new series starts at 3.95 s, and its re-read 0.3 s later finds the player gone. The
    // single pair of lines shows that the series ends there as well.
    EXPECT_EQ(journal, (Journal{"full itunesDidClose@4.25", "plain itunesDidClose@4.25"}));
}

TEST_F(KqiTunesManagerTest, CleanupDetachesTheBridge) {
    start(true);
    bridge->cleanup();
    // The player is still running and playing, so these empty answers come from the detached
    // bridge and not from the player.
    EXPECT_FALSE(bridge->isRunning());
    EXPECT_FALSE(bridge->isPlayingState());
    EXPECT_TRUE(bridge->currentTrack().isNil());
    EXPECT_FLOAT_EQ(bridge->playerPosition(), 0.0f);
    EXPECT_TRUE(bridge->observers().empty());
    EXPECT_EQ(bridge->sbApp(), nullptr);
    // post takes the name and sender from the bridge even after cleanup, so the bundle identifier
    // is still asked for here.
    post(info("Playing"));
    run.advance(2.0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(player->eventCount(), 0u);
}

TEST_F(KqiTunesManagerTest, TrackReadsAskNothingWhileThePlayerDoesNotRun) {
    start(false);
    EXPECT_TRUE(bridge->currentTrack().isNil());
    EXPECT_TRUE(bridge->currentTrackiTunes().isNil());
    EXPECT_TRUE(bridge->currentTrackMusic().isNil());
    EXPECT_EQ(player->eventCount(), 0u);

    player->setRunning(true);
    player->setPlayerPosition(61.7);
    EXPECT_EQ(bridge->currentTrackiTunes().object(), track);
    EXPECT_EQ(bridge->currentTrackMusic().object(), track);
    // The position is set as a double and comes back as a float, hence the float literal.
    EXPECT_EQ(bridge->playerPosition(), 61.7f);
    EXPECT_FALSE(bridge->isPausedState());
    player->setPlayerState(scripting::iTunesEPlSPaused);
    EXPECT_TRUE(bridge->isPausedState());
    EXPECT_FALSE(bridge->isStoppedState());
}

TEST_F(KqiTunesManagerTest, RunningApplicationsAreMatchedByBundleIdentifier) {
    start(false);
    // An application may have no bundle identifier at all, and the search has to get past such an
    // entry.
    auto anonymous = std::make_shared<appkit::NSRunningApplication>(std::nullopt, "tool", 1);
    auto other = std::make_shared<appkit::NSRunningApplication>("com.example.Other", "Other", 2);
    appkit::NSWorkspace::sharedWorkspace()->addRunningApplication(anonymous);
    appkit::NSWorkspace::sharedWorkspace()->addRunningApplication(other);
    EXPECT_FALSE(bridge->isARunningApplication());
    player->setRunning(true);
    EXPECT_TRUE(bridge->isARunningApplication());
    // The workspace is shared between tests, so both entries are taken out again.
    appkit::NSWorkspace::sharedWorkspace()->removeRunningApplication(anonymous);
    appkit::NSWorkspace::sharedWorkspace()->removeRunningApplication(other);
}

TEST_F(KqiTunesManagerTest, AMissingMusicLibraryIsLoggedOnceAndIgnored) {
    start(true);
    // The temporary home has no Music folder, so the bridge built in start logs one line while it
    // is set up.
    ASSERT_EQ(log.logLines().size(), 1u);
    EXPECT_EQ(log.logLines()[0],
              "Error loading ITLibrary Error Domain=ITLibraryErrorDomain Code=2 \"No music library at " +
                  home.path() + "/Music.\"");
    EXPECT_EQ(bridge->lib(), nullptr);
    post(info("Playing"));
    run.runDue();
    EXPECT_EQ(full->infos.size(), 1u);

    // An empty folder of that name is enough for a new bridge to get a library, and the log does
    // not grow.
    std::filesystem::create_directory(home.path() + "/Music");
    auto second = std::make_shared<KqiTunesManager>()->init();
    EXPECT_NE(second->lib(), nullptr);
    EXPECT_EQ(log.logLines().size(), 1u);
    second->cleanup();
}

TEST_F(KqiTunesManagerTest, TheStatusLogRunsTenTimesASecond) {
    start(true);
    bridge->logiTunesStatus();
    run.advance(0.15);
    player->setRunning(false);
    run.advance(0.1);
    auto lines = log.logLines();
    lines.erase(lines.begin());  // the music library line
    // Two lines by 0.15 s mean that the first is written at once and the second at 0.1 s; the
    // third, at 0.2 s, sees the player stopped.
    EXPECT_EQ(lines, (std::vector<std::string>{"is running", "is running", "is NOT running"}));
}

TEST_F(KqiTunesManagerTest, MusicArtworkIsTheDeliveredImageOrTheDescriptorsBytesDecoded) {
    useSystem({10, 15, 0});
    start(true);
    auto delivered = appkit::NSImage::initWithData(pngOfSize(3, 2));
    auto asImage = std::make_shared<scripting::ScriptedArtwork>();
    asImage->setData(Value(delivered));
    // The pointers are compared, so a decoded copy of equal size would fail.
    EXPECT_EQ(bridge->trackToImageForMusic(asImage), delivered) << "the image is passed on unchanged";

    auto asDescriptor = std::make_shared<scripting::ScriptedArtwork>();
    asDescriptor->setData(Value(foundation::NSAppleEventDescriptor::descriptorWithDescriptorType(
        foundation::fourCharCode("tdta"), pngOfSize(5, 4))));
    // On this system the general call has to take the Music way, because the artwork carries a
    // descriptor and no raw data.
    auto decoded = bridge->trackToImage(asDescriptor);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size().width, 5);
    EXPECT_EQ(decoded->size().height, 4);

    // Bytes that are no image, a value of another kind, no value, no artwork: nothing.
    auto garbage = std::make_shared<scripting::ScriptedArtwork>();
    garbage->setData(Value(foundation::NSAppleEventDescriptor::descriptorWithDescriptorType(
        foundation::fourCharCode("tdta"), {1, 2, 3})));
    auto text = std::make_shared<scripting::ScriptedArtwork>();
    text->setData("not an image");
    for (const auto& artwork : {garbage, text, std::make_shared<scripting::ScriptedArtwork>()}) {
        EXPECT_EQ(bridge->trackToImageForMusic(artwork), nullptr);
    }
    EXPECT_EQ(bridge->trackToImageForMusic(nullptr), nullptr);
}

TEST_F(KqiTunesManagerTest, AMusicArtworkThatRaisesIsLoggedAndGivesNothing) {
    useSystem({10, 15, 0});
    start(true);
    auto raising = std::make_shared<scripting::ScriptedArtwork>();
    raising->setDataRaises("Can't decode the reply");
    // The log already holds the music library line, so the count is compared with its value before
    // the call.
    const auto before = log.logLines().size();
    EXPECT_EQ(bridge->trackToImageForMusic(raising), nullptr);
    auto lines = log.logLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Exception : Can't decode the reply");
}

TEST_F(KqiTunesManagerTest, BeforeMusicArtworkComesFromTheRawData) {
    start(true);
    auto artwork = std::make_shared<scripting::ScriptedArtwork>();
    artwork->setRawData(Value::data(pngOfSize(7, 6)));
    // Reading the data property would raise, so getting an image proves that the raw data was
    // used, even through the call named for Music.
    artwork->setDataRaises("never read");
    for (const auto& image : {bridge->trackToImage(artwork), bridge->trackToImageForMusic(artwork)}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, 7);
    }
    artwork->setRawData(Value::data({'n', 'o'}));
    EXPECT_EQ(bridge->trackToImageForiTunes(artwork), nullptr);
}

TEST_F(KqiTunesManagerTest, TheSharedBridgesArtworkIsTheCurrentTracksFirst) {
    // The static calls work on the shared bridge, so start is not used and the fixture's own
    // bridge stays null. Keeping the player in the member lets TearDown uninstall it.
    player = ScriptedPlayer::install("com.apple.iTunes");
    player->setRunning(true);
    auto current = std::make_shared<scripting::iTunesTrack>();
    player->setCurrentTrack(current);
    EXPECT_EQ(KqiTunesManager::sharedCurrentTrack().object(), current);
    EXPECT_EQ(KqiTunesManager::trackArtwork(), nullptr) << "a track without artworks";

    // The two artworks differ in width, so a width of 9 identifies the first one.
    for (auto [width, height] : {std::pair{9, 8}, std::pair{4, 4}}) {
        auto artwork = std::make_shared<scripting::iTunesArtwork>();
        artwork->setRawData(Value::data(pngOfSize(width, height)));
        current->artworks.push_back(artwork);
    }
    auto image = KqiTunesManager::trackArtwork();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 9);
}

}  // namespace
