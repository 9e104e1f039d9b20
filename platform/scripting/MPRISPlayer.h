#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSAppleEventDescriptor.h"
#include "foundation/Value.h"
#include "scripting/MPRISArtwork.h"
#include "scripting/MPRISBus.h"
#include "scripting/MPRISPlayerSnapshot.h"
#include "scripting/SBApplicationBackend.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// The music player as the desktop has it: the MPRIS players on the session bus, seen through the
// player's scripting interface. The player is the one named by `playerName` (as playerctl's --player,
// instances included), else the first that is playing, else the first present; with none on the bus
// the player is not running, and the chosen one leaving the bus is the player quitting. Each change of
// the chosen player's state or track (or of which player is chosen) posts the player's notification
// "<id>.playerInfo" from "<id>.player", with "Player State" and "Artwork Count", on the main run loop.
// Scripting requests are answered on the main thread from what the bus last said, never by a bus call.
class MPRISPlayer : public SBApplicationBackend, public std::enable_shared_from_this<MPRISPlayer> {
public:
    MPRISPlayer(std::string bundleIdentifier, std::optional<std::string> playerName);
    ~MPRISPlayer() override;

    // A player registered as the scripting backend of `bundleIdentifier` that follows the bus at
    // `busAddress` (the desktop's session bus when none is given; no bus: never running).
    static std::shared_ptr<MPRISPlayer> install(const std::string& bundleIdentifier,
                                                std::optional<std::string> playerName,
                                                std::optional<std::string> busAddress = std::nullopt);
    // Stops following the bus and leaves the backend registry.
    void uninstall();

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

    // SBApplicationBackend; main thread.
    bool isRunning() const override;
    SBEventReply handleEvent(const foundation::NSAppleEventDescriptor& event) override;

    // The chosen player's bus name; empty when none runs.
    std::string chosenBusName() const;
    std::uint32_t playerState() const;
    std::shared_ptr<iTunesTrack> currentTrack() const { return currentTrack_; }
    // Seconds, running on from the last position the player gave while it plays.
    double playerPosition() const;

    // True once the players on the bus at the start have been read, or the bus could not be reached.
    bool hasScannedBus() const { return scanned_; }

    // What the bus thread hands over (main queue).
    void playerChanged(const MPRISPlayerSnapshot& snapshot);
    void playerLeft(const std::string& busName);

private:
    const MPRISPlayerSnapshot* chosen() const;
    // Compares the chosen player before and after a change; posts when it differs for the bridge.
    void chosenMayHaveChanged(const std::optional<MPRISPlayerSnapshot>& before);
    // The artwork follows the chosen player's track: read anew for another address or another track
    // (its id or any of its metadata), and for the same track when its file has changed.
    void followArtwork();
    void loadArtwork(const std::string& url);
    void checkArtworkFile();
    void artworkRead(std::shared_ptr<const foundation::Value::Bytes> bytes,
                     std::optional<MPRISArtwork::FileStamp> stamp);
    void rebuildTrack();
    void post() const;

    const std::string bundleIdentifier_;
    const std::optional<std::string> playerName_;
    std::unique_ptr<MPRISBus> bus_;
    std::map<std::uint64_t, MPRISPlayerSnapshot> players_;  // by the order they were found
    std::map<std::string, double> positionTimes_;           // when each player's position was given
    std::shared_ptr<iTunesTrack> currentTrack_;
    std::string artworkURL_;  // of the artwork loaded or being loaded
    // The player and track the artwork was read for: the same address may hold another cover.
    std::string artworkBusName_;
    MPRISPlayerSnapshot::Metadata artworkMetadata_;
    std::shared_ptr<const foundation::Value::Bytes> artworkBytes_;
    std::optional<MPRISArtwork::FileStamp> artworkStamp_;  // of a local file, as read
    bool artworkCheckPending_ = false;
    bool artworkCheckAgain_ = false;
    std::uint64_t artworkGeneration_ = 0;
    bool scanned_ = false;
};

}  // namespace scripting
