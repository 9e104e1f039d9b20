// The track of the system music player reaching the composition through the bridge and the view, before
// macOS 10.14.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kq/Classes/KqiTunesManager.h"
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSImage.h"
#include "scripting/ScriptedPlayer.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::PluginEnvironment;

class MusicPlayerBridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        player = scripting::ScriptedPlayer::install("com.apple.iTunes");
        std::string path =
            env.makeComposition("All.qtz", PluginEnvironment::fixture("compositions/AllTrackInputs.qtz"));
        env.defaults()->setObject(Value(Value::Array{path}), "Files Paths");
        env.defaults()->setObject(path, "Active File Path");
    }
    void TearDown() override {
        // The shared bridge outlives the test: leave it without this test's view.
        if (view) KqiTunesManager::shared()->removeObserver(view);
        player->uninstall();
    }
    static std::shared_ptr<scripting::iTunesTrack> track(const std::string& name, int artworkSide) {
        auto t = std::make_shared<scripting::iTunesTrack>();
        t->name = name;
        t->artist = "The Band";
        t->album = "The Album";
        t->year = 1987;
        t->time = "3:45";
        t->rating = 80;
        if (artworkSide > 0) {
            appkit::RGBAPixels pixels{
                artworkSide, artworkSide,
                std::vector<std::uint8_t>(std::size_t(artworkSide) * artworkSide * 4, 0xC0)};
            auto artwork = std::make_shared<scripting::iTunesArtwork>();
            artwork->setRawData(
                Value::data(*appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation()));
            t->artworks.push_back(artwork);
        }
        return t;
    }
    void playerPosts(const char* state) {
        player->postPlayerInfo(Value(Value::Dictionary{{"Player State", state}, {"Artwork Count", 1}}));
    }
    Value input(const std::string& key) const { return view->viewQuartzComposition()->valueForInputKey(key); }
    double artworkWidth() const {
        auto image = input("Artwork").objectAs<appkit::NSImage>();
        return image ? image->size().width : 0;
    }

    PluginEnvironment env{"10.13.6"};
    std::shared_ptr<scripting::ScriptedPlayer> player;
    std::shared_ptr<OrvexView> view;
};

TEST_F(MusicPlayerBridgeEndToEnd, APlayingTrackFillsTheInputsAndQuittingEmptiesThem) {
    player->setRunning(true);
    player->setPlayerState(scripting::iTunesEPlSPlaying);
    player->setCurrentTrack(track("First Song", 16));
    view = env.makeView();
    ASSERT_EQ(view->kqiTunesManager(), KqiTunesManager::shared());
    // Start-up reads the track of a running player at the next turn.
    env.run.advance(0.1);
    EXPECT_EQ(input("Name"), Value("First Song"));
    EXPECT_EQ(input("artist"), Value("The Band"));
    EXPECT_EQ(input("Year"), Value(1987));
    EXPECT_EQ(input("totalTimeInMS"), Value(225000));
    EXPECT_EQ(input("isPlaying"), Value(true));
    EXPECT_EQ(input("IsArtworkAvailable"), Value(true));
    EXPECT_EQ(artworkWidth(), 16);

    // The player reports the next track.
    player->setCurrentTrack(track("Second Song", 0));
    playerPosts("Playing");
    env.run.advance(0.1);
    EXPECT_EQ(input("Name"), Value("Second Song"));
    EXPECT_EQ(input("IsArtworkAvailable"), Value(false));

    // The player quits: its last notification finds it gone.
    player->setRunning(false);
    playerPosts("Stopped");
    env.run.advance(0.1);
    EXPECT_TRUE(view->dataiTunes().empty());
    EXPECT_EQ(input("Name"), Value("No music playing"));
    for (const char* key : {"name", "Artist", "Year", "Artwork", "isPlaying", "Show_CD"}) {
        EXPECT_TRUE(input(key).isNil()) << key << " still holds " << input(key).description();
    }
}

TEST_F(MusicPlayerBridgeEndToEnd, APauseKeepsTheTrackUntilTheQuitCheckFindsThePlayerGone) {
    player->setRunning(true);
    player->setPlayerState(scripting::iTunesEPlSPlaying);
    player->setCurrentTrack(track("Song", 8));
    view = env.makeView();
    env.run.advance(0.1);
    ASSERT_EQ(input("Name"), Value("Song"));

    player->setPlayerState(scripting::iTunesEPlSPaused);
    playerPosts("Paused");
    env.run.advance(0.1);
    EXPECT_EQ(input("Name"), Value("Song"));
    // The player quits while paused, without another notification: the quit check 0.3 s after the read
    // catches it.
    player->setRunning(false);
    env.run.advance(0.25);
    EXPECT_TRUE(view->dataiTunes().empty());
    EXPECT_EQ(input("Name"), Value("No music playing"));
}

TEST_F(MusicPlayerBridgeEndToEnd, ALostConnectionEmptiesTheInputs) {
    player->setRunning(true);
    player->setPlayerState(scripting::iTunesEPlSPlaying);
    player->setCurrentTrack(track("Song", 8));
    view = env.makeView();
    env.run.advance(0.1);
    ASSERT_EQ(input("Name"), Value("Song"));

    // The connection breaks in the middle of a read: the failed event tells the bridge the player is gone.
    player->failNextEvents(scripting::connectionInvalid, 2);
    playerPosts("Playing");
    env.run.advance(0.1);
    EXPECT_TRUE(view->dataiTunes().empty());
    // The player itself still runs, so the name stays empty rather than "No music playing".
    EXPECT_TRUE(input("Name").isNil());
    // The failed read left the state unknown; the re-read 0.3 s later reaches the player again.
    env.run.advance(0.3);
    EXPECT_EQ(input("Name"), Value("Song"));
}

}  // namespace
