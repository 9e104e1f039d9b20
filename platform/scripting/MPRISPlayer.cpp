/*
 * Answers scripting events about a desktop music player from snapshots the bus hands over, and
 * posts a distributed notification when they change what it tells. Bus events arrive on the main
 * queue; the handlers for a changed or departed player copy the chosen player, update players_,
 * and let chosenMayHaveChanged compare the copy with the new choice. A difference runs
 * followArtwork, rebuildTrack and post, in that order. Artwork is read elsewhere and comes back
 * later, causing a rebuild and post of its own.
 */
#include "scripting/MPRISPlayer.h"

#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"
#include "scripting/MPRISArtwork.h"
#include "scripting/PlayerProperties.h"
#include "scripting/SBApplication.h"

namespace scripting {

using foundation::Value;

MPRISPlayer::MPRISPlayer(std::string bundleIdentifier, std::optional<std::string> playerName)
    : bundleIdentifier_(std::move(bundleIdentifier)), playerName_(std::move(playerName)) {}

MPRISPlayer::~MPRISPlayer() = default;

std::shared_ptr<MPRISPlayer> MPRISPlayer::install(const std::string& bundleIdentifier,
                                                  std::optional<std::string> playerName,
                                                  std::optional<std::string> busAddress) {
    auto player = std::make_shared<MPRISPlayer>(bundleIdentifier, std::move(playerName));
    // Registered before the bus is looked for, so the backend exists without one too; with no
    // players it reports itself as not running.
    SBApplication::registerBackend(bundleIdentifier, player);
    if (!busAddress) busAddress = MPRISBus::sessionBusAddress();
    if (!busAddress) {
        foundation::NSLog("No session bus: the desktop's music players cannot be reached");
        player->scanned_ = true;
        return player;
    }
    // Weak because the player owns the bus and the bus is given these callbacks; events still
    // queued after the player is gone then do nothing.
    std::weak_ptr<MPRISPlayer> weak = player;
    MPRISBus::Events events;
    events.playerChanged = [weak](const MPRISPlayerSnapshot& snapshot) {
        if (auto self = weak.lock()) self->playerChanged(snapshot);
    };
    events.playerLeft = [weak](const std::string& busName) {
        if (auto self = weak.lock()) self->playerLeft(busName);
    };
    events.scanned = [weak] {
        if (auto self = weak.lock()) self->scanned_ = true;
    };
    player->bus_ = std::make_unique<MPRISBus>(*busAddress, std::move(events));
    return player;
}

void MPRISPlayer::uninstall() {
    // Comes first: the bus thread has ended before the maps are cleared, and the null bus_ makes
    // playerChanged and playerLeft ignore events still queued.
    bus_.reset();
    // A copy, since chosen points into players_ and the clear below would leave that pointer
    // dangling.
    const auto before = chosen() ? std::optional<MPRISPlayerSnapshot>(*chosen()) : std::nullopt;
    players_.clear();
    positionTimes_.clear();
    chosenMayHaveChanged(before);
    SBApplication::unregisterBackend(bundleIdentifier_, this);
}

// A playing player wins over the first match. If players_ yields A paused, B playing and C
// playing, the answer is B; once B and C pause it is A. The pointer leads into players_, so it
// must not be kept across a change of the map.
const MPRISPlayerSnapshot* MPRISPlayer::chosen() const {
    const MPRISPlayerSnapshot* first = nullptr;
    for (const auto& [order, player] : players_) {
        if (playerName_ && !player.matchesPlayerName(*playerName_)) continue;
        if (player.playbackStatus == std::optional<std::string>("Playing")) return &player;
        if (!first) first = &player;
    }
    return first;
}

bool MPRISPlayer::isRunning() const {
    return chosen() != nullptr;
}

std::string MPRISPlayer::chosenBusName() const {
    const auto* player = chosen();
    return player ? player->busName : std::string();
}

std::uint32_t MPRISPlayer::playerState() const {
    const auto* player = chosen();
    return player ? MPRISPlayerSnapshot::playerStateCode(player->playbackStatus) : 0;
}

double MPRISPlayer::playerPosition() const {
    const auto* player = chosen();
    if (!player || !player->positionMicroseconds) return 0.0;
    double seconds = static_cast<double>(*player->positionMicroseconds) / 1e6;
    // Between snapshots a playing position is carried on by the clock: 30,000,000 microseconds
    // received at 100 s and asked for at 104 s, with rate 1.5, gives 30 + 4 * 1.5 = 36 s. In other
    // states the stored position stands.
    auto given = positionTimes_.find(player->busName);
    if (player->playbackStatus == std::optional<std::string>("Playing") && given != positionTimes_.end()) {
        seconds += (foundation::NSRunLoop::mainRunLoop().now() - given->second) * player->rate;
    }
    return seconds;
}

SBEventReply MPRISPlayer::handleEvent(const foundation::NSAppleEventDescriptor& event) {
    auto property = event.paramDescriptorForKeyword(foundation::keyDirectObject);
    if (event.eventClass() == foundation::kAECoreSuite && event.eventID() == foundation::kAEGetData &&
        property) {
        switch (property->typeCodeValue()) {
            case kPlayerPropertyPlayerState:
                return {Value(static_cast<long long>(playerState())), nullptr};
            case kPlayerPropertyCurrentTrack:
                // No current track is a nil reply without an error, whereas an unknown property
                // leaves the switch for the error below.
                return {currentTrack_ ? Value(currentTrack_) : Value(), nullptr};
            case kPlayerPropertyPlayerPosition:
                return {Value(playerPosition()), nullptr};
            default:
                break;
        }
    }
    // MPRIS has no way to carry any other event.
    return {{},
            std::make_shared<foundation::NSError>(foundation::NSOSStatusErrorDomain, eventNotHandled,
                                                  "The player cannot handle this event.")};
}

void MPRISPlayer::playerChanged(const MPRISPlayerSnapshot& snapshot) {
    // Hand-offs still queued when the bus was let go.
    if (!bus_) return;
    const auto before = chosen() ? std::optional<MPRISPlayerSnapshot>(*chosen()) : std::nullopt;
    players_[snapshot.order] = snapshot;
    if (snapshot.positionMicroseconds) {
        positionTimes_[snapshot.busName] = foundation::NSRunLoop::mainRunLoop().now();
    }
    chosenMayHaveChanged(before);
}

void MPRISPlayer::playerLeft(const std::string& busName) {
    if (!bus_) return;
    const auto before = chosen() ? std::optional<MPRISPlayerSnapshot>(*chosen()) : std::nullopt;
    std::erase_if(players_, [&](const auto& entry) { return entry.second.busName == busName; });
    positionTimes_.erase(busName);
    chosenMayHaveChanged(before);
}

// Only bus name, status and metadata count: a new position or rate, or a change in a player that
// is not chosen, posts nothing.
void MPRISPlayer::chosenMayHaveChanged(const std::optional<MPRISPlayerSnapshot>& before) {
    const auto* after = chosen();
    if (!before && !after) return;
    const bool changed = !before || !after || before->busName != after->busName ||
                         before->playbackStatus != after->playbackStatus ||
                         before->metadata != after->metadata;
    if (!changed) {
        // Nothing the bridge tells has changed, yet the player spoke: its cover file may have.
        if (after) checkArtworkFile();
        return;
    }
    // Goes first because for a new track it empties artworkBytes_; rebuildTrack would otherwise
    // give that track the previous cover.
    followArtwork();
    rebuildTrack();
    post();
}

void MPRISPlayer::followArtwork() {
    const auto* player = chosen();
    const std::string url = player && player->metadata.artUrl ? *player->metadata.artUrl : std::string();
    const std::string busName = player ? player->busName : std::string();
    const auto metadata = player ? player->metadata : MPRISPlayerSnapshot::Metadata{};
    // Metadata is compared as well as the address, for a player may write every cover to one file:
    // a new title under the same address loads again, while a mere pause keeps the bytes.
    if (url == artworkURL_ && busName == artworkBusName_ && metadata == artworkMetadata_) {
        checkArtworkFile();
        return;
    }
    artworkBusName_ = busName;
    artworkMetadata_ = metadata;
    loadArtwork(url);
}

void MPRISPlayer::loadArtwork(const std::string& url) {
    artworkURL_ = url;
    artworkBytes_.reset();
    artworkStamp_.reset();
    // Replies about the old artwork are dropped by generation and will not clear these flags; a
    // leftover pending flag would block looks at the new file.
    artworkCheckPending_ = artworkCheckAgain_ = false;
    // Raised before the empty check, so a track without artwork also outdates loads under way: a
    // reply to load 5 arriving after load 6 began finds 5 != 6 and is dropped.
    const std::uint64_t generation = ++artworkGeneration_;
    if (url.empty()) return;
    std::weak_ptr<MPRISPlayer> weak = weak_from_this();
    MPRISArtwork::load(url, [weak, generation](std::shared_ptr<const Value::Bytes> bytes,
                                               std::optional<MPRISArtwork::FileStamp> stamp) {
        auto self = weak.lock();
        // A later track's artwork supersedes this one.
        if (!self || generation != self->artworkGeneration_ || !bytes) return;
        self->artworkRead(std::move(bytes), stamp);
    });
}

// A local file already read is looked at again (off the main thread), one look at a time; a changed
// file is read again. The bridge does not poll: this happens only when the player speaks.
void MPRISPlayer::checkArtworkFile() {
    if (!artworkStamp_) return;
    // The look under way may have come before the file's change: one more follows it.
    if (artworkCheckPending_) {
        artworkCheckAgain_ = true;
        return;
    }
    artworkCheckPending_ = true;
    artworkCheckAgain_ = false;
    const std::uint64_t generation = artworkGeneration_;
    std::weak_ptr<MPRISPlayer> weak = weak_from_this();
    MPRISArtwork::loadIfChanged(
        artworkURL_, *artworkStamp_,
        [weak, generation](std::shared_ptr<const Value::Bytes> bytes,
                           std::optional<MPRISArtwork::FileStamp> stamp) {
            auto self = weak.lock();
            if (!self || generation != self->artworkGeneration_) return;
            // Cleared before the repeat check below, which would otherwise find a look pending and
            // start none.
            self->artworkCheckPending_ = false;
            // The file gone or unreadable now: the cover it held is no longer the track's.
            self->artworkRead(std::move(bytes), stamp);
            if (self->artworkCheckAgain_) self->checkArtworkFile();
        },
        [weak, generation] {
            auto self = weak.lock();
            if (!self || generation != self->artworkGeneration_) return;
            self->artworkCheckPending_ = false;
            if (self->artworkCheckAgain_) self->checkArtworkFile();
        });
}

// Rebuilds and posts directly, since chosenMayHaveChanged compares snapshots and new bytes do not
// alter those.
void MPRISPlayer::artworkRead(std::shared_ptr<const Value::Bytes> bytes,
                              std::optional<MPRISArtwork::FileStamp> stamp) {
    artworkBytes_ = std::move(bytes);
    artworkStamp_ = stamp;
    rebuildTrack();
    post();
}

void MPRISPlayer::rebuildTrack() {
    const auto* player = chosen();
    // A player without metadata has no current track.
    if (!player || player->metadata == MPRISPlayerSnapshot::Metadata{}) {
        currentTrack_.reset();
        return;
    }
    currentTrack_ = player->track(artworkBytes_);
}

// Takes the count from currentTrack_, so rebuildTrack must have run. Without a chosen player the
// state is Stopped; a player that gives no status leaves the key out.
void MPRISPlayer::post() const {
    const auto* player = chosen();
    Value::Dictionary userInfo;
    if (!player) {
        userInfo["Player State"] = "Stopped";
    } else if (player->playbackStatus) {
        userInfo["Player State"] = *player->playbackStatus;
    }
    userInfo["Artwork Count"] =
        Value(static_cast<long long>(currentTrack_ ? currentTrack_->artworks.size() : 0));
    foundation::NSDistributedNotificationCenter::defaultCenter()->postNotificationName(
        bundleIdentifier_ + ".playerInfo", bundleIdentifier_ + ".player", Value(std::move(userInfo)));
}

}  // namespace scripting
