/*
 * Holds the texts under which track facts, playback flags and artwork are looked up, as
 * compile-time constants with no code behind them. Many facts have two spellings, a capitalised
 * one such as Name and a lower-case one such as name, and kTrackInputNames lists both. That array
 * repeats the texts as literals, while the two flag arrays refer to the constants, so renaming a
 * track input means changing the constant and the literal together. The elements are plain char
 * pointers: compare them by text, since == on two of them compares addresses.
 */
#pragma once

#include <array>
#include <string_view>

// The names by which the track data and a composition meet: the contract with composition authors.
namespace trackkeys {

inline constexpr const char* kiTunesName = "Name";
inline constexpr const char* kiTunesArtist = "Artist";
inline constexpr const char* kiTunesAlbum = "Album";
inline constexpr const char* kiTunesGenre = "Genre";
inline constexpr const char* kiTunesComposer = "Composer";
inline constexpr const char* kiTunesLength = "Length";
// Carries minutes and seconds as a text, such as "5:37". Unlike Length, it has no entry in
// kTrackInputNames.
inline constexpr const char* kiTunesTime = "Time";
inline constexpr const char* kiTunesYear = "Year";
inline constexpr const char* kiTunesTrackNumber = "TrackNumber";
// The lower-case counterpart is numTracks, not trackCount, so one spelling cannot be derived from
// the other by changing case.
inline constexpr const char* kiTunesTrackCount = "TrackCount";
inline constexpr const char* kiTunesDiscNumber = "DiscNumber";
inline constexpr const char* kiTunesDiscCount = "DiscCount";
inline constexpr const char* kiTunesUserRating = "UserRating";
inline constexpr const char* kiTunesPlayCount = "PlayCount";
inline constexpr const char* kiTunesArtwork = "Artwork";
inline constexpr const char* kiTunesIsArtworkAvailable = "IsArtworkAvailable";
// The same text as kiTunesAlbum, so in a table keyed by text both reach one entry; changing just
// one would split them.
inline constexpr const char* kAlbum = "Album";

inline constexpr const char* kiVisualizeName = "name";
inline constexpr const char* kiVisualizeArtist = "artist";
inline constexpr const char* kiVisualizeAlbum = "album";
inline constexpr const char* kiVisualizeGenre = "genre";
inline constexpr const char* kiVisualizeYear = "year";
inline constexpr const char* kiVisualizeTrackNumber = "trackNumber";
inline constexpr const char* kiVisualizeNumTracks = "numTracks";
inline constexpr const char* kiVisualizeUserRating = "userRating";
inline constexpr const char* kiVisualizePlayCount = "playCount";
// Counted in milliseconds: a track of 5:37 is 5 * 60 + 37 = 337 seconds, so 337000.
inline constexpr const char* kiVisualizeLength = "totalTimeInMS";
inline constexpr const char* kiVisualizeAlbumArt = "albumArt";
inline constexpr const char* kiVisualizeIsPlaying = "isPlaying";
inline constexpr const char* kiVisualizeVolumeArt = "volumeArt";
inline constexpr const char* kiVisualizeShowCD = "Show_CD";
inline constexpr const char* kiVisualizeTransitionSelection = "Transition_selection";
inline constexpr const char* kiVisualizeShowCoverTransition = "Show_cover_transition";
inline constexpr const char* kiVisualizeCoverTransition = "Cover_transition";
inline constexpr const char* kiVisualizeShowHelpOnStart = "Show_help_on_start";
// The one name in the two flag arrays that kTrackInputNames does not list, so a loop over that
// array alone does not reach it.
inline constexpr const char* kiVisualizeShowInformations = "Show_informations";
inline constexpr const char* kShowPerformanceInfo = "Show_performance_info";
inline constexpr const char* kChristmasMode = "Christmas_mode";

// Packet-only fields.
inline constexpr const char* kTrackArtwork = "Track Artwork";
// The space is part of the key. A packet with "Playing" here makes the isPlaying input true.
inline constexpr const char* kPlayerState = "Player State";
inline constexpr const char* kDate = "Date";

// The composition's declaration that it wants square artwork.
inline constexpr const char* kRequiresSquareImage = "RequiresSquareImage";

// The 35 track input names, in the order they are fed.
inline constexpr std::array<const char*, 35> kTrackInputNames = {
    "Name",         "Artist",        "Album",          "Artwork",           "IsArtworkAvailable",
    "Year",         "UserRating",    "PlayCount",      "TrackNumber",       "TrackCount",
    "DiscNumber",   "DiscCount",     "Genre",          "Composer",          "Length",
    "album",        "albumArt",      "artist",         "isPlaying",         "name",
    "numTracks",    "playCount",     "Show_CD",        "Show_cover_transition", "Show_help_on_start",
    "Cover_transition", "trackNumber", "Transition_selection", "userRating", "volumeArt",
    "year",         "totalTimeInMS", "genre",          "Show_performance_info", "Christmas_mode"};

// Detected only: no value is ever sent to them.
inline constexpr std::array<const char*, 10> kSystemInputNames = {
    "CPU",          "Bytes_In",           "Bytes_Out",          "Bytes_In_Percentage", "Bytes_Out_Percentage",
    "CPU_Formatted", "Bytes_In_Formatted", "Bytes_Out_Formatted", "Limit_Mbits_In",     "Limit_Mbits_Out"};

// Presentation flags: always on, then always off.
inline constexpr std::array<const char*, 4> kPresentationFlagsOn = {kiVisualizeShowCD, kiVisualizeTransitionSelection,
                                                                    kiVisualizeShowCoverTransition,
                                                                    kiVisualizeCoverTransition};
// The size is written out: with a name removed and the 4 kept, the last element would be a null
// pointer; with a fifth name the array would not compile.
inline constexpr std::array<const char*, 4> kPresentationFlagsOff = {kShowPerformanceInfo, kiVisualizeShowHelpOnStart,
                                                                     kiVisualizeShowInformations, kChristmasMode};

}  // namespace trackkeys
