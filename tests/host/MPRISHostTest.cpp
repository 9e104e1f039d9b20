// Before 10.14 the host shows the track of the desktop's music player: an MPRIS player on a session
// bus of the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "appkit/NSBitmapImageRep.h"
#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "support/ChildProcess.h"
#include "support/MPRISTestPlayer.h"
#include "support/SessionBus.h"
#include "support/TemporaryHome.h"

namespace {

using foundation::Value;
using nlohmann::json;
using orvex::test::MPRISTestPlayer;

// GoogleTest builds a new object for each test, so the home directory, the bus and the dump path
// are not carried from one test to the next. A test puts its players on the bus first, then starts
// the host as a child process, and judges it by the JSON it leaves at its exit.
class MPRISHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.started());
        const std::string composition = home.path() + "/All.qtz";
        std::filesystem::copy_file(std::string(ORVEX_FIXTURES_DIR) + "/compositions/AllTrackInputs.qtz",
                                   composition);
        foundation::NSUserDefaults::resetForTesting();
        auto settings = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.saver");
        settings->setObject(Value(Value::Array{Value(composition)}), "Files Paths");
        settings->setObject(Value(composition), "Active File Path");
        // The host is another process and can only find what has left this one, so the settings
        // have to be written out before runHost.
        settings->synchronize();
        foundation::NSUserDefaults::resetForTesting();

        // Four bytes a pixel, 480 in all. The sides differ, so a width and height taken the wrong
        // way round would show in the tests.
        appkit::RGBAPixels pixels{12, 10, std::vector<std::uint8_t>(12 * 10 * 4, 0xA0)};
        auto png = *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
        cover = home.path() + "/cover.png";
        // The stream is a temporary: it closes at the end of this statement, and the cover is
        // complete on disk before a host is started.
        std::ofstream(cover, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    static json song(const std::string& title, const std::string& artUrl) {
        // MPRIS gives the artists as a list, hence the inner braces: they make an array of one
        // string.
        json m{{"xesam:title", title},
               {"xesam:artist", {"The Band"}},
               {"xesam:album", "The Album"},
               {"mpris:length", 225'000'000},
               {"xesam:contentCreated", "1987-01-01"}};
        // Without a cover the key is left out altogether, rather than sent with an empty text.
        if (!artUrl.empty()) m["mpris:artUrl"] = artUrl;
        return m;
    }
    std::unique_ptr<orvex::test::ChildProcess> runHost(
        std::vector<std::string> arguments,
        orvex::test::ChildProcess::Signals signals = orvex::test::ChildProcess::Signals::HeldUntilRead) {
        // The dump path given here is the one that inputs() reads after the host's exit. The
        // test's own arguments follow these.
        std::vector<std::string> args{"--system-version", "10.13", "--dump-inputs", dump};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return std::make_unique<orvex::test::ChildProcess>(
            ORVEX_HOST_BINARY, args,
            std::map<std::string, std::string>{{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home.configDir()},
                                               {"ORVEX_COMPANION_PORT", "9"},
                                               {"ORVEX_SCRIPTED_PLAYER", ""},
                                               {"DBUS_SESSION_BUS_ADDRESS", bus.address()}},
            signals);
    }
    // Waits for the host's end before it opens the dump, so a half-written file is not read. The
    // parser is told not to throw: a missing or broken dump gives a value that is no object, the
    // expectation fails with the host's output, and a null value is returned. Looking up a name in
    // that gives null again, so the caller's checks fail without ending the test program.
    json inputs(orvex::test::ChildProcess& host) {
        EXPECT_EQ(host.wait(60), 0) << host.output();
        std::ifstream in(dump);
        auto document = json::parse(in, nullptr, false);
        EXPECT_TRUE(document.is_object()) << host.output();
        return document.is_object() ? document["inputs"] : json();
    }

    // Has to stay above dump, whose initialiser asks it for its path: members are initialised in
    // the order they are declared.
    orvex::test::TemporaryHome home;
    orvex::test::SessionBus bus;
    std::string cover;
    std::string dump = home.path() + "/inputs.json";
};

TEST_F(MPRISHost, ShowsThePlayingPlayersTrackAndArtwork) {
    // The paused player is put on the bus first, so coming first is not what favours the one that
    // plays.
    MPRISTestPlayer paused(bus.address(), "other",
                           {{"PlaybackStatus", "Paused"}, {"Metadata", song("Paused Song", "")}});
    MPRISTestPlayer playing(bus.address(), "orvextest",
                            MPRISTestPlayer::playing(song("Real Song", "file://" + cover)));
    ASSERT_TRUE(paused.ready() && playing.ready());
    auto host = runHost({"--run-for", "3"});
    auto shown = inputs(*host);
    EXPECT_EQ(shown["Name"], "Real Song") << host->output();
    EXPECT_EQ(shown["artist"], "The Band");
    // The year is the front of the date "1987-01-01", compared as a number and not as text.
    EXPECT_EQ(shown["Year"], 1987);
    // MPRIS counts in microseconds: 225,000,000 of them are 225,000 milliseconds.
    EXPECT_EQ(shown["totalTimeInMS"], 225000);
    EXPECT_EQ(shown["isPlaying"], true);
    EXPECT_EQ(shown["IsArtworkAvailable"], true);
    EXPECT_EQ(shown["Artwork"]["width"], 12);
    EXPECT_EQ(shown["Artwork"]["height"], 10);
}

// The test above shows that a playing player wins over a paused one. Here the paused one is named
// on the command line, and the name has to outweigh that.
TEST_F(MPRISHost, PlayerPicksTheNamedOne) {
    MPRISTestPlayer paused(bus.address(), "chosen",
                           {{"PlaybackStatus", "Paused"}, {"Metadata", song("Chosen", "")}});
    MPRISTestPlayer playing(bus.address(), "loud", MPRISTestPlayer::playing(song("Loud", "")));
    ASSERT_TRUE(paused.ready() && playing.ready());
    auto host = runHost({"--run-for", "3", "--player", "chosen"});
    // Paused, yet there when the saver starts: its track is shown.
    auto shown = inputs(*host);
    EXPECT_EQ(shown["Name"], "Chosen") << host->output();
    EXPECT_EQ(shown["isPlaying"], false);
}

TEST_F(MPRISHost, FollowsATrackChangeWithItsArtwork) {
    MPRISTestPlayer player(bus.address(), "orvextest", MPRISTestPlayer::playing(song("Before", "")));
    ASSERT_TRUE(player.ready());
    auto host = runHost({"--run-for", "4"});
    // The track may change only after this: set earlier, "After" could be the first track the host
    // reads, and no change would be tested.
    ASSERT_TRUE(player.waitUntilServed(30));
    ASSERT_TRUE(player.set({{"Metadata", song("After", "file://" + cover)}}));
    auto shown = inputs(*host);
    EXPECT_EQ(shown["Name"], "After") << host->output();
    EXPECT_EQ(shown["IsArtworkAvailable"], true);
    EXPECT_EQ(shown["Artwork"]["width"], 12);
}

// A player that writes every cover to one file: the next track's cover is read from it anew.
TEST_F(MPRISHost, ShowsTheNextTracksCoverFromTheSameFile) {
    MPRISTestPlayer player(bus.address(), "orvextest",
                           MPRISTestPlayer::playing(song("Before", "file://" + cover)));
    ASSERT_TRUE(player.ready());
    auto host = runHost({"--run-for", "4"});
    ASSERT_TRUE(player.waitUntilServed(30));
    // Another size than the 12 by 10 of the first cover, so a picture kept from the first reading
    // is told apart by its width.
    appkit::RGBAPixels pixels{20, 16, std::vector<std::uint8_t>(20 * 16 * 4, 0x40)};
    auto png = *appkit::NSBitmapImageRep::imageRepWithPixels(pixels)->PNGRepresentation();
    // The file is replaced before the new metadata goes out. The other way round, the host could
    // answer the change by reading the old picture. The URL stays the same, so only the title
    // differs in the metadata.
    std::ofstream(cover, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    ASSERT_TRUE(player.set({{"Metadata", song("After", "file://" + cover)}}));
    auto shown = inputs(*host);
    EXPECT_EQ(shown["Name"], "After") << host->output();
    EXPECT_EQ(shown["Artwork"]["width"], 20);
    EXPECT_EQ(shown["Artwork"]["height"], 16);
}

TEST_F(MPRISHost, TheTrackEmptiesWhenThePlayerQuits) {
    MPRISTestPlayer player(bus.address(), "orvextest",
                           MPRISTestPlayer::playing(song("Going", "file://" + cover)));
    ASSERT_TRUE(player.ready());
    auto host = runHost({"--run-for", "6"});
    ASSERT_TRUE(player.waitUntilServed(30));
    // A last change just before the quit: neither this title nor the one before it may be left in
    // the dump.
    ASSERT_TRUE(player.set({{"Metadata", song("Last", "")}}));
    ASSERT_TRUE(player.quit());
    auto shown = inputs(*host);
    EXPECT_EQ(shown["Name"], "No music playing") << host->output();
    EXPECT_TRUE(shown["Artist"].is_null());
    EXPECT_TRUE(shown["Artwork"].is_null());
}

// Started as a shell starts it, nothing blocked: the bus's threads are running when the signal comes,
// and whichever thread takes it, the run ends through the run loop with its reports.
TEST_F(MPRISHost, EachTerminationSignalEndsTheRunWithItsReports) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        MPRISTestPlayer player(bus.address(), "orvextest", MPRISTestPlayer::playing(song("Signalled", "")));
        ASSERT_TRUE(player.ready());
        // No run time is given, so it is the signal that has to end this run.
        auto host = runHost({}, orvex::test::ChildProcess::Signals::Unblocked);
        // The signal waits for this because the dump is expected to hold the player's title; sent
        // at once, it could end the run before the track was read.
        ASSERT_TRUE(player.waitUntilServed(30));
        host->signal(number);
        EXPECT_EQ(inputs(*host)["Name"], "Signalled") << host->output();
        // Each pass writes to the same path. With the old dump gone, a pass whose host writes none
        // fails instead of reading the result of the signal before.
        std::filesystem::remove(dump);
    }
}

// A player that answers nothing holds the start-up wait for the first scan of the bus; a SIGTERM that
// comes during it still ends the run.
TEST_F(MPRISHost, ASignalDuringTheStartUpWaitEndsTheRun) {
    MPRISTestPlayer hung(bus.address(), "hung", MPRISTestPlayer::playing(song("Never Read", "")));
    ASSERT_TRUE(hung.ready());
    // Frozen only after ready(), so that the player is on the bus when the host looks, yet does
    // not answer it.
    hung.freeze();
    auto host = runHost({});
    host->signal(SIGTERM);
    EXPECT_EQ(inputs(*host)["Name"], "No music playing") << host->output();
    // Let go only after the host has ended; sooner, the player could still answer and its title
    // could reach the dump.
    hung.goOn();
}

// The bus runs but has no player on it. The text is the same as after a player's quit.
TEST_F(MPRISHost, WithoutAnyPlayerNoMusicIsPlaying) {
    auto host = runHost({"--run-for", "1"});
    EXPECT_EQ(inputs(*host)["Name"], "No music playing");
}

}  // namespace
