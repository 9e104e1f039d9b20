/*
 * Checks how the values a media player publishes over MPRIS become the values of an iTunes-style
 * track. The static conversions for state, time, year and rating are tested first with plain
 * inputs, since each takes an optional or raw value and keeps no state. The later tests fill a
 * snapshot by hand and read the player's name and a whole track from it. Absent or unusable input
 * has to come out as no value, or as zero for the state code, and must not raise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scripting/MPRISPlayerSnapshot.h"
#include "scripting/iTunesApplication.h"

namespace {

using scripting::MPRISPlayerSnapshot;

// The match is case-sensitive, and a missing status gives the same zero as an unknown one, so
// callers cannot tell the two apart by the code.
TEST(MPRISPlayerSnapshot, PlaybackStatusGivesThePlayerStateCodes) {
    EXPECT_EQ(MPRISPlayerSnapshot::playerStateCode("Playing"), scripting::iTunesEPlSPlaying);
    EXPECT_EQ(MPRISPlayerSnapshot::playerStateCode("Paused"), scripting::iTunesEPlSPaused);
    EXPECT_EQ(MPRISPlayerSnapshot::playerStateCode("Stopped"), scripting::iTunesEPlSStopped);
    // Not settled: a code outside the players' table.
    EXPECT_EQ(MPRISPlayerSnapshot::playerStateCode("playing"), 0u);
    EXPECT_EQ(MPRISPlayerSnapshot::playerStateCode(std::nullopt), 0u);
}

TEST(MPRISPlayerSnapshot, LengthInMicrosecondsBecomesTheTimeText) {
    // Lengths round to the nearest second: 224.6 s becomes 225 s, or 3:45, while 59.499999 s stays
    // at 0:59. Hours appear only when there are some, and then the minutes are padded to two
    // digits. The largest length rounds to 9223372036855 s, which is 2562047788 hours and 55
    // seconds; adding half a second in microseconds before dividing would overflow.
    const std::pair<std::optional<long long>, std::optional<std::string>> cases[] = {
        {225'000'000, "3:45"},
        {224'600'000, "3:45"},
        {59'499'999, "0:59"},
        {3'665'000'000, "1:01:05"},
        {36'000'000'000, "10:00:00"},
        {0, std::nullopt},
        {-5, std::nullopt},
        {std::nullopt, std::nullopt},
        // The largest length must not overflow on its way to seconds.
        {std::numeric_limits<long long>::max(), "2562047788:00:55"},
    };
    for (const auto& [micro, text] : cases) {
        EXPECT_EQ(MPRISPlayerSnapshot::timeText(micro), text) << micro.value_or(-1);
    }
}

TEST(MPRISPlayerSnapshot, YearComesFromTheContentCreatedDate) {
    // The text must start with exactly four digits, followed by its end or by something that is
    // not a digit. So "19870" is refused rather than cut to 1987, and a year later in the text is
    // not searched for.
    const std::pair<std::optional<std::string>, std::optional<long long>> cases[] = {
        {"2007-04-13T00:00:00Z", 2007},
        {"1987", 1987},
        {"1999-01-01", 1999},
        {"199", std::nullopt},
        {"19870", std::nullopt},
        {"April 2007", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, year] : cases) {
        EXPECT_EQ(MPRISPlayerSnapshot::year(text), year) << text.value_or("(none)");
    }
}

TEST(MPRISPlayerSnapshot, RatingScalesToAHundredAndRefusesNonNumbers) {
    // The value is multiplied by 100 and held within 0 to 100, so 7.0 gives 100 and -1.0 gives 0.
    // NaN and infinity are refused instead of clamped, because neither has a meaningful integer
    // form.
    EXPECT_EQ(MPRISPlayerSnapshot::rating(0.8), 80);
    EXPECT_EQ(MPRISPlayerSnapshot::rating(0.0), 0);
    EXPECT_EQ(MPRISPlayerSnapshot::rating(7.0), 100);
    EXPECT_EQ(MPRISPlayerSnapshot::rating(-1.0), 0);
    EXPECT_EQ(MPRISPlayerSnapshot::rating(std::nan("")), std::nullopt);
    EXPECT_EQ(MPRISPlayerSnapshot::rating(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(MPRISPlayerSnapshot, PlayerNamesMatchAsPlayerctlsDo) {
    MPRISPlayerSnapshot vlc;
    vlc.busName = "org.mpris.MediaPlayer2.vlc.instance4242";
    EXPECT_EQ(vlc.playerName(), "vlc.instance4242");
    EXPECT_TRUE(vlc.matchesPlayerName("vlc"));
    EXPECT_TRUE(vlc.matchesPlayerName("vlc.instance4242"));
    // A shorter name matches only where a dot follows it in the full name. After "vl" comes "c"
    // and after "vlc.instance" comes "4", so both fail, while "vlc" is followed by a dot.
    EXPECT_FALSE(vlc.matchesPlayerName("vl"));
    EXPECT_FALSE(vlc.matchesPlayerName("vlc.instance"));
}

TEST(MPRISPlayerSnapshot, TheTrackHasWhatMPRISGivesAndNothingElse) {
    MPRISPlayerSnapshot player;
    player.metadata.title = "Song";
    player.metadata.artist = "A, B";
    player.metadata.trackNumber = 3;
    player.metadata.lengthMicroseconds = 225'000'000;
    player.metadata.contentCreated = "2001-02-03";
    // A null pointer means that no artwork was fetched, which leaves the artwork list empty.
    auto track = player.track(nullptr);
    EXPECT_EQ(track->name, foundation::Value("Song"));
    EXPECT_EQ(track->artist, foundation::Value("A, B"));
    EXPECT_EQ(track->trackNumber, foundation::Value(3));
    EXPECT_EQ(track->time, foundation::Value("3:45"));
    EXPECT_EQ(track->year, foundation::Value(2001));
    EXPECT_TRUE(track->album.isNil());
    EXPECT_TRUE(track->trackCount.isNil());
    EXPECT_TRUE(track->discCount.isNil());
    EXPECT_TRUE(track->rating.isNil());
    EXPECT_TRUE(track->artworks.empty());

    auto bytes = std::make_shared<const foundation::Value::Bytes>(foundation::Value::Bytes{1, 2, 3});
    auto withArt = player.track(bytes);
    ASSERT_EQ(withArt->artworks.size(), 1u);
    EXPECT_EQ(*withArt->artworks.front()->rawData().bytes(), *bytes);
    // Bytes that are no image give no image, and nothing raises.
    EXPECT_TRUE(withArt->artworks.front()->data().isNil());
    // An empty buffer counts as no artwork, just like the null pointer above.
    EXPECT_TRUE(player.track(std::make_shared<const foundation::Value::Bytes>())->artworks.empty());
}

}  // namespace
