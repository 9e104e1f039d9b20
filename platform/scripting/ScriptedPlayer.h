#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSAppleEventDescriptor.h"
#include "foundation/Value.h"
#include "scripting/SBApplicationBackend.h"
#include "scripting/iTunesTrack.h"

namespace appkit {
class NSRunningApplication;
}

namespace scripting {

// The music player as this system meets it on Linux: a scripted stand-in that answers the player's
// scripting requests (running, player state, current track, position), posts the player's distributed
// notification, lists itself among the workspace's running applications while it runs, and can make
// scripting events fail with a given error code. Tests drive it directly; the host loads one from a
// JSON file named by ORVEX_SCRIPTED_PLAYER. Main thread.
class ScriptedPlayer : public SBApplicationBackend, public std::enable_shared_from_this<ScriptedPlayer> {
public:
    explicit ScriptedPlayer(std::string bundleIdentifier);
    ~ScriptedPlayer() override;

    // A new player registered as the scripting backend of `bundleIdentifier` (not running yet).
    static std::shared_ptr<ScriptedPlayer> install(const std::string& bundleIdentifier);
    // Registers this player, applies its initial state and schedules its timeline on the main run loop.
    void start();
    // Quits, leaves the backend registry and the workspace list.
    void uninstall();

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

    // SBApplicationBackend.
    bool isRunning() const override;
    SBEventReply handleEvent(const foundation::NSAppleEventDescriptor& event) override;

    void setRunning(bool running);
    void setPlayerState(std::uint32_t code);
    std::uint32_t playerState() const;
    void setPlayerPosition(double seconds);
    // nullptr: no current track.
    void setCurrentTrack(std::shared_ptr<iTunesTrack> track);
    std::shared_ptr<iTunesTrack> currentTrack() const;
    // The next `count` events fail with `code` (for example -609, the connection being invalid).
    void failNextEvents(long code, int count = 1);
    // Events answered or failed since creation.
    std::size_t eventCount() const;

    // The player's notification: "<id>.playerInfo" from "<id>.player" with `userInfo`, on the default
    // distributed notification center.
    void postPlayerInfo(foundation::Value userInfo) const;

    // A player described by a JSON file (see ScriptedPlayer.cpp for the format). Refuses, with one log
    // line, a file that cannot be read or does not describe a player; nothing is registered.
    static std::shared_ptr<ScriptedPlayer> loadFromFile(const std::string& path);
    // The same from JSON text; relative artwork paths are taken from `baseDirectory`. On refusal,
    // `*reason` says why.
    static std::shared_ptr<ScriptedPlayer> loadFromJSON(const std::string& text,
                                                        const std::string& baseDirectory,
                                                        std::string* reason = nullptr);
    // Loads and starts the player the environment names in ORVEX_SCRIPTED_PLAYER; nullptr when unset or
    // refused. A test-only switch for the host; call it after the system version is set.
    static std::shared_ptr<ScriptedPlayer> installFromEnvironment();

    struct Step;

private:
    void apply(const Step& step);
    void updateWorkspaceEntry(bool running);

    const std::string bundleIdentifier_;
    mutable std::mutex mutex_;
    bool running_ = false;
    std::uint32_t playerState_ = 0;
    double playerPosition_ = 0.0;
    std::shared_ptr<iTunesTrack> currentTrack_;
    long failCode_ = 0;
    int failCount_ = 0;
    std::size_t eventCount_ = 0;
    std::shared_ptr<appkit::NSRunningApplication> workspaceEntry_;
    std::vector<Step> steps_;
};

}  // namespace scripting
