#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// What a desktop music player publishes on the session bus (its MPRIS player interface), read once:
// a plain value, handed from the bus thread to the main thread. Every field the player did not give
// (or gave in a form that is not usable) stays absent.
struct MPRISPlayerSnapshot {
    struct Metadata {
        std::optional<std::string> trackId, title, artist, album, genre, composer, contentCreated, artUrl;
        std::optional<long long> trackNumber, discNumber, useCount, lengthMicroseconds;
        std::optional<double> userRating;  // 0 to 1
        bool operator==(const Metadata&) const = default;
    };

    std::string busName;          // org.mpris.MediaPlayer2.<player>
    std::uint64_t order = 0;      // players in the order they were found on the bus
    bool propertiesRead = false;  // false while the player has not answered (or could not be read)
    std::optional<std::string> playbackStatus;  // "Playing", "Paused", "Stopped"
    Metadata metadata;
    std::optional<long long> positionMicroseconds;
    double rate = 1.0;

    // The players' state code for the status ('kPSP', 'kPSp', 'kPSS'); 0 for none or another text.
    static std::uint32_t playerStateCode(const std::optional<std::string>& playbackStatus);
    // The track's time as the player's scripting interface gives it: "3:45", "1:02:03" from an hour on.
    static std::optional<std::string> timeText(std::optional<long long> lengthMicroseconds);
    // The year of an ISO 8601 date ("2007", "2007-04-13", "2007-04-13T00:00:00Z").
    static std::optional<long long> year(const std::optional<std::string>& contentCreated);
    // A rating of 0 to 100 from MPRIS's 0 to 1.
    static std::optional<long long> rating(std::optional<double> userRating);
    // The player's name on the bus without the MPRIS prefix ("vlc", "vlc.instance42").
    std::string playerName() const;
    // True when `name` names this player as playerctl's --player does: the name itself or one of its
    // instances ("vlc" matches "vlc" and "vlc.instance42").
    bool matchesPlayerName(const std::string& name) const;

    // The current-track scripting object for the metadata, with the artwork's bytes as its one artwork.
    std::shared_ptr<iTunesTrack> track(std::shared_ptr<const foundation::Value::Bytes> artworkBytes) const;
};

inline constexpr const char* kMPRISBusNamePrefix = "org.mpris.MediaPlayer2.";

}  // namespace scripting
