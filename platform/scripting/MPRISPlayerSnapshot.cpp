/*
 * Converts one player's published values into the terms of the scripting interface. The converters
 * for time, year and rating answer absent for input they can't use, and track() carries each
 * absence on as a nil value in the iTunesTrack it builds. Nothing here changes the snapshot, so
 * the results depend only on what it holds at the call.
 */
#include "scripting/MPRISPlayerSnapshot.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "scripting/MPRISArtwork.h"
#include "scripting/iTunesApplication.h"

namespace scripting {

using foundation::Value;

std::uint32_t MPRISPlayerSnapshot::playerStateCode(const std::optional<std::string>& playbackStatus) {
    if (!playbackStatus) return 0;
    if (*playbackStatus == "Playing") return iTunesEPlSPlaying;
    if (*playbackStatus == "Paused") return iTunesEPlSPaused;
    if (*playbackStatus == "Stopped") return iTunesEPlSStopped;
    return 0;
}

std::optional<std::string> MPRISPlayerSnapshot::timeText(std::optional<long long> lengthMicroseconds) {
    // Streams report no length, or 0.
    if (!lengthMicroseconds || *lengthMicroseconds <= 0) return std::nullopt;
    // Rounds half up without adding to the length first, so a length near the type's maximum can't
    // overflow: 225500000 gives 225 + 1 = 226, shown as "3:46".
    const long long seconds =
        *lengthMicroseconds / 1000000 + (*lengthMicroseconds % 1000000 >= 500000 ? 1 : 0);
    const long long hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    auto twoDigits = [](long long n) {
        std::string digits = std::to_string(n);
        if (digits.size() < 2) digits.insert(digits.begin(), '0');
        return digits;
    };
    // Minutes are padded only behind an hour: 3605 seconds give "1:00:05", 65 give "1:05".
    if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest);
    return std::to_string(minutes) + ":" + twoDigits(rest);
}

std::optional<long long> MPRISPlayerSnapshot::year(const std::optional<std::string>& contentCreated) {
    if (!contentCreated || contentCreated->size() < 4) return std::nullopt;
    const std::string& text = *contentCreated;
    for (int i = 0; i < 4; ++i) {
        // The cast is needed because isdigit is undefined for negative values, which bytes of
        // non-ASCII text can have as plain char.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    }
    // The year must end after four digits: "2007-04" gives 2007, "20070413" gives nothing.
    if (text.size() > 4 && text[4] != '-' && text[4] != 'T') return std::nullopt;
    return std::stoll(text.substr(0, 4));
}

std::optional<long long> MPRISPlayerSnapshot::rating(std::optional<double> userRating) {
    if (!userRating || !std::isfinite(*userRating)) return std::nullopt;
    // 0.85 gives 85 and 1.7 is held at 100. NaN has to be turned away above, since clamp would let
    // it through to llround.
    return std::llround(std::clamp(*userRating, 0.0, 1.0) * 100.0);
}

std::string MPRISPlayerSnapshot::playerName() const {
    const std::string prefix = kMPRISBusNamePrefix;
    return busName.compare(0, prefix.size(), prefix) == 0 ? busName.substr(prefix.size()) : busName;
}

bool MPRISPlayerSnapshot::matchesPlayerName(const std::string& name) const {
    const std::string own = playerName();
    // The dot keeps "vlc" from matching "vlcx", and the size test keeps the index within the name.
    return own == name ||
           (own.size() > name.size() && own.compare(0, name.size(), name) == 0 && own[name.size()] == '.');
}

std::shared_ptr<iTunesTrack> MPRISPlayerSnapshot::track(
    std::shared_ptr<const Value::Bytes> artworkBytes) const {
    auto text = [](const std::optional<std::string>& v) { return v ? Value(*v) : Value(); };
    auto integer = [](const std::optional<long long>& v) { return v ? Value(*v) : Value(); };
    auto result = std::make_shared<iTunesTrack>();
    result->name = text(metadata.title);
    result->artist = text(metadata.artist);
    result->album = text(metadata.album);
    result->genre = text(metadata.genre);
    result->composer = text(metadata.composer);
    result->time = text(timeText(metadata.lengthMicroseconds));
    result->year = integer(year(metadata.contentCreated));
    result->trackNumber = integer(metadata.trackNumber);
    result->discNumber = integer(metadata.discNumber);
    result->rating = integer(rating(metadata.userRating));
    result->playedCount = integer(metadata.useCount);
    // MPRIS has no track or disc count: they stay nil.
    if (artworkBytes && !artworkBytes->empty()) {
        // The artwork takes over this call's share of the bytes, so they aren't copied.
        result->artworks.push_back(std::make_shared<MPRISArtwork>(std::move(artworkBytes)));
    }
    return result;
}

}  // namespace scripting
