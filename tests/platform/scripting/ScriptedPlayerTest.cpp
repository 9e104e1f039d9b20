/*
 * Drives a simulated media player from a JSON description and checks what applications, the
 * workspace and notification listeners see of it. A description sets the starting state and track,
 * and its timeline then changes them or posts notifications as the manual run loop is advanced.
 * Other tests cover descriptions that must be refused with a reason, and installation through an
 * environment variable. The player, the system version and the environment are visible to the
 * whole process, so each test has to put back what it changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSImage.h"
#include "appkit/NSWorkspace.h"
#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSException.h"
#include "foundation/NSProcessInfo.h"
#include "scripting/SBApplication.h"
#include "scripting/ScriptedPlayer.h"
#include "scripting/iTunesApplication.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using foundation::Value;
using scripting::ScriptedPlayer;

namespace {

// Joins the notification's sender and its player state into one text, so a single comparison
// covers both and also the number of notifications heard.
struct Listener : foundation::NSObject {
    std::vector<std::string> heard;
    void hear(const foundation::NSNotification& note) {
        heard.push_back(note.object().description() + " " + note.userInfo()["Player State"].description());
    }
};

class ScriptedPlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (player) player->uninstall();
        // The system version is shared by the process and one test lowers it; it is set again here
        // even when that test fails halfway.
        foundation::NSProcessInfo::processInfo().setOperatingSystemVersion({14, 0, 0});
    }
    void write(const std::string& name, const std::string& content) {
        // Binary mode keeps image bytes unchanged. The temporary stream closes at the end of the
        // statement, so the content is on disk before the player reads it.
        std::ofstream(home.path() + "/" + name, std::ios::binary) << content;
    }
    // Looks the player up through the workspace, a separate route from asking the application
    // object whether it is running.
    bool listedAsRunning(const std::string& bundleID) {
        for (const auto& app : appkit::NSWorkspace::sharedWorkspace()->runningApplications()) {
            if (app->bundleIdentifier() == bundleID) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the player before the
    // folder and the run loop go away.
    orvex::test::ManualRunLoop run;
    orvex::test::TemporaryHome home;
    std::shared_ptr<ScriptedPlayer> player;
};

TEST_F(ScriptedPlayerTest, PlaysItsTimelineFromAFile) {
    // Must come before the load, because the description names no bundle identifier and the
    // default is chosen from the system version.
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion({10, 13, 6});
    // Four bytes for each of the 2 x 3 pixels. Width and height differ, so the height check
    // further down would notice if they were swapped.
    appkit::RGBAPixels pixels{2, 3, std::vector<std::uint8_t>(2 * 3 * 4, 0xFF)};
    auto png = *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
    write("cover.png", std::string(png.begin(), png.end()));
    // The state may be given as a word, as in "playing", or as a four-character code, as in
    // "kPSp". The three artworks cover the three outcomes of reading image data: an image, a
    // descriptor holding the file's bytes, and an exception.
    write("player.json", R"({
        "running": true, "playerState": "playing", "playerPosition": 12.5,
        "track": {"name": "Song", "artist": "Band", "year": 1999, "time": "3:45", "rating": 80,
                  "artworks": [{"file": "cover.png"}, {"file": "cover.png", "data": "descriptor"},
                               {"raises": "unreadable"}]},
        "timeline": [
            {"at": 1.0, "post": {"Player State": "Playing", "Artwork Count": 1}},
            {"at": 2.0, "playerState": "kPSp", "failNextEvent": -609},
            {"at": 3.0, "running": false, "track": null}
        ]})");
    player = ScriptedPlayer::loadFromFile(home.path() + "/player.json");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->bundleIdentifier(), "com.apple.iTunes") << "the default follows the system version";
    // Registered before the player starts, so that no post can be missed.
    auto listener = std::make_shared<Listener>();
    foundation::NSDistributedNotificationCenter::defaultCenter()->addObserver(
        listener, &Listener::hear, std::string("com.apple.iTunes.playerInfo"), Value());

    player->start();
    auto app = scripting::iTunesApplication(
        scripting::SBApplication::applicationWithBundleIdentifier("com.apple.iTunes"));
    EXPECT_TRUE(app.isRunning());
    EXPECT_TRUE(listedAsRunning("com.apple.iTunes"));
    EXPECT_EQ(app.playerState(), scripting::iTunesEPlSPlaying);
    EXPECT_DOUBLE_EQ(app.playerPosition(), 12.5);
    auto track = app.currentTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, Value("Song"));
    EXPECT_EQ(track->year, Value(1999));
    EXPECT_EQ(track->time, Value("3:45"));
    EXPECT_TRUE(track->composer.isNil());
    ASSERT_EQ(track->artworks.size(), 3u);
    ASSERT_TRUE(track->artworks[0]->rawData().bytes());
    // The raw data must be the file's own bytes, not an image that was decoded and encoded again.
    EXPECT_EQ(*track->artworks[0]->rawData().bytes(), png);
    auto image = track->artworks[0]->data().objectAs<appkit::NSImage>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().height, 3);
    auto descriptor = track->artworks[1]->data().objectAs<foundation::NSAppleEventDescriptor>();
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->data(), png);
    // The exception comes when the data is read; loading the description and fetching the track
    // have already succeeded.
    EXPECT_THROW(track->artworks[2]->data(), foundation::NSException);

    // Step times count from the start of the player, not from the previous step: three advances of
    // one second reach the steps at 1.0, 2.0 and 3.0 in turn.
    run.advance(1.0);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"com.apple.iTunes.player Playing"}));
    run.advance(1.0);
    // The step at 2.0 changes the state and also makes one event fail. The first read uses up that
    // failure and gives zero, and the second sees the new paused state.
    EXPECT_EQ(app.playerState(), 0u) << "the failed event gives nothing";
    EXPECT_EQ(app.playerState(), scripting::iTunesEPlSPaused);
    run.advance(1.0);
    EXPECT_FALSE(app.isRunning());
    EXPECT_FALSE(listedAsRunning("com.apple.iTunes"));
    EXPECT_EQ(player->currentTrack(), nullptr);
    // The center is shared by the process, so the listener is taken off before it goes out of
    // scope.
    foundation::NSDistributedNotificationCenter::defaultCenter()->removeObserver(listener.get());
}

TEST_F(ScriptedPlayerTest, RefusesWhatDoesNotDescribeAPlayer) {
    write("notes.txt", "not an image");
    // Each description breaks one rule, and the second text is a part of the reason expected for
    // it. Unknown keys are refused, so a misspelt "runing" is reported instead of being ignored.
    // Timeline steps accept fewer keys than the top level: the bundle identifier cannot change
    // while the player runs.
    const std::pair<const char*, const char*> cases[] = {
        {"", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"runing": true})", "unknown key \"runing\""},
        {R"({"running": "yes"})", "\"running\" must be a flag"},
        {R"({"playerState": "dancing"})", "unknown \"playerState\" dancing"},
        {R"({"playerState": -1})", "\"playerState\" is not a 32-bit code"},
        {R"({"track": {"name": ["a"]}})", "\"name\" must be a text, a number, a flag or null"},
        {R"({"track": {"artworks": [{"file": "missing.png"}]}})", "cannot read"},
        {R"({"track": {"artworks": [{"file": "notes.txt"}]}})", "is not an image"},
        {R"({"timeline": [{"running": true}]})", "each timeline step needs \"at\""},
        {R"({"timeline": [{"at": 1, "bundleIdentifier": "x"}]})", "unknown key \"bundleIdentifier\""},
        {R"({"post": "Playing"})", "\"post\" must be an object"},
        {R"({"bundleIdentifier": ""})", "\"bundleIdentifier\" must be a non-empty text"},
    };
    for (const auto& [text, expected] : cases) {
        std::string reason;
        // Artwork file names are resolved against the folder passed as the second argument, which
        // is where notes.txt lies.
        EXPECT_EQ(ScriptedPlayer::loadFromJSON(text, home.path(), &reason), nullptr) << text;
        EXPECT_NE(reason.find(expected), std::string::npos) << text << " gave: " << reason;
    }

    // Loading from a file has no reason parameter here; the reason goes to the log together with
    // the path.
    orvex::test::LogCapture log;
    write("bad.json", "{");
    EXPECT_EQ(ScriptedPlayer::loadFromFile(home.path() + "/bad.json"), nullptr);
    EXPECT_EQ(log.logLines(),
              (std::vector<std::string>{"Scripted player " + home.path() + "/bad.json refused: not JSON"}));
    // A refused description must leave no backend behind.
    EXPECT_EQ(scripting::SBApplication::backendForBundleIdentifier("com.apple.Music"), nullptr);
}

TEST_F(ScriptedPlayerTest, TheEnvironmentSwitchInstallsThePlayer) {
    // The variable may be inherited from the shell that runs the tests, so it is cleared first.
    unsetenv("ORVEX_SCRIPTED_PLAYER");
    EXPECT_EQ(ScriptedPlayer::installFromEnvironment(), nullptr);

    write("player.json", R"({"bundleIdentifier": "com.example.Player", "running": true})");
    setenv("ORVEX_SCRIPTED_PLAYER", (home.path() + "/player.json").c_str(), 1);
    player = ScriptedPlayer::installFromEnvironment();
    // Cleared before the assertion, which could leave the test early and let later code in this
    // process see the variable.
    unsetenv("ORVEX_SCRIPTED_PLAYER");
    ASSERT_TRUE(player);
    EXPECT_TRUE(scripting::SBApplication::applicationWithBundleIdentifier("com.example.Player")->isRunning());
}

}  // namespace
