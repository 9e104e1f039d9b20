/*
 * Exercises the path of a property read from a typed player interface, through the application
 * object, to a scripted backend and back. A read that fails is passed to the delegate, whose
 * answer takes the place of the property's value. Both tests install their player under one bundle
 * identifier, so the fixture has to uninstall it before the next test begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scripting/MusicAppApplication.h"
#include "scripting/PlayerProperties.h"
#include "scripting/SBApplication.h"
#include "scripting/ScriptedPlayer.h"
#include "scripting/iTunesApplication.h"

using foundation::Value;
using scripting::SBApplication;
using scripting::ScriptedPlayer;

namespace {

// Keeps the error code of each failed event in order and hands back a preset answer. Left unset,
// the answer is a default Value, which the typed interfaces turn into zero or a null track.
struct RecordingDelegate : scripting::SBApplicationDelegate {
    std::vector<long> codes;
    Value answer;
    Value eventDidFail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event,
                       const std::shared_ptr<foundation::NSError>& error) override {
        EXPECT_TRUE(event);
        codes.push_back(error->code());
        return answer;
    }
};

class SBApplicationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The pointer is still empty if a test stops before it installs a player.
        if (player) player->uninstall();
    }
    std::shared_ptr<ScriptedPlayer> player;
};

TEST_F(SBApplicationTest, WithoutARunningBackendEventsFailWithProcNotFound) {
    auto app = SBApplication::applicationWithBundleIdentifier("com.example.Player");
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->answer = Value("from the delegate");
    app->setDelegate(delegate);
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(app->propertyWithCode(scripting::kPlayerPropertyPlayerState), Value("from the delegate"));

    player = ScriptedPlayer::install("com.example.Player");
    // Installing a player does not start it, so the application object made earlier still reports
    // that nothing is running.
    EXPECT_FALSE(app->isRunning());
    app->propertyWithCode(scripting::kPlayerPropertyPlayerState);
    // One failure comes from having no backend and the other from a backend that is not running;
    // both carry the same code.
    EXPECT_EQ(delegate->codes, (std::vector<long>{scripting::procNotFound, scripting::procNotFound}));
    EXPECT_EQ(player->eventCount(), 0u) << "a player that does not run is not asked";
}

TEST_F(SBApplicationTest, TypedInterfacesReadThePlayerAndFailuresReachTheDelegate) {
    player = ScriptedPlayer::install("com.example.Player");
    player->setRunning(true);
    player->setPlayerState(scripting::iTunesEPlSPaused);
    player->setPlayerPosition(83.25);
    auto track = std::make_shared<scripting::iTunesTrack>();
    player->setCurrentTrack(track);

    auto app = SBApplication::applicationWithBundleIdentifier("com.example.Player");
    auto delegate = std::make_shared<RecordingDelegate>();
    app->setDelegate(delegate);
    // Both interfaces wrap the same application object, so they share its delegate and its
    // backend, and each must read the same paused state in its own enumeration.
    scripting::iTunesApplication iTunes(app);
    scripting::MusicAppApplication music(app);
    EXPECT_TRUE(iTunes.isRunning());
    EXPECT_EQ(iTunes.playerState(), scripting::iTunesEPlSPaused);
    EXPECT_EQ(music.playerState(), scripting::MusicAppEPlSPaused);
    EXPECT_EQ(iTunes.currentTrack(), track);
    EXPECT_DOUBLE_EQ(music.playerPosition(), 83.25);
    EXPECT_TRUE(delegate->codes.empty());

    // The count belongs to the player, not to an interface: the iTunes read uses up the first
    // failure, the Music read the second, and the third read succeeds again.
    player->failNextEvents(scripting::connectionInvalid, 2);
    EXPECT_EQ(iTunes.playerState(), 0u);
    EXPECT_EQ(music.currentTrack(), nullptr);
    EXPECT_EQ(iTunes.playerState(), scripting::iTunesEPlSPaused);
    EXPECT_EQ(delegate->codes,
              (std::vector<long>{scripting::connectionInvalid, scripting::connectionInvalid}));

    // The delegate is held weakly: once it is gone a failure just gives nil.
    delegate.reset();
    player->failNextEvents(scripting::connectionInvalid);
    EXPECT_EQ(iTunes.currentTrack(), nullptr);
    EXPECT_EQ(scripting::iTunesApplication().playerState(), 0u) << "no application object answers zero";
}

}  // namespace
