// The track-data dictionary (from a companion packet or the music player's track) and its copy onto
// the composition's published track inputs.
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqiTunesManager.h"
#include "Preferences/PreferencesWC.h"
#include "View/OrvexView.h"
#include "View/TrackDataKeys.h"
#include "appkit/NSImage.h"
#include "coregraphics/ImageDecoder.h"
#include "foundation/Base64.h"
#include "foundation/NSBundle.h"
#include "scripting/iTunesTrack.h"

using foundation::Value;
using namespace trackkeys;

namespace {

std::string text(const Value& v) {
    return kq::NSStringKq::validString(v);
}

// A number field as a 64-bit integer; anything else counts as 0.
std::int64_t integer(const Value& v) {
    return v.integer().value_or(0);
}

// The leading decimal integer of a text, as C's atoi reads it: leading spaces, an optional sign.
long long leadingInteger(const std::string& s) {
    // strtoll does not throw: text without leading digits gives 0, and a number beyond 64 bits is
    // held at the long long limit, so the caller gets a defined value for whatever a packet
    // contains.
    return std::strtoll(s.c_str(), nullptr, 10);
}

// "m:ss" in milliseconds; any other number of ":"-separated parts gives 0.
std::int64_t lengthInMilliseconds(const std::string& time) {
    // Exactly one colon is accepted. "3:45" gives (3 * 60 + 45) * 1000 = 225000, while "225" and
    // "1:02:03" both give 0. A part without digits counts as 0, so ":30" gives 30000.
    auto colon = time.find(':');
    if (colon == std::string::npos || time.find(':', colon + 1) != std::string::npos) return 0;
    // Wide arithmetic, clamped: a peer's absurd "Time" must not overflow.
    const __int128 minutes = leadingInteger(time.substr(0, colon));
    const __int128 seconds = leadingInteger(time.substr(colon + 1));
    const __int128 ms = (minutes * 60 + seconds) * 1000;
    // The product of two 64-bit readings can exceed 64 bits but fits easily in 128, so clamping
    // has to come before the narrowing cast.
    return static_cast<std::int64_t>(std::clamp<__int128>(ms, INT64_MIN, INT64_MAX));
}

// Album artwork from image file bytes, within kMaxArtworkSide a side; `refusal`, when given, says why a
// larger one gave none.
std::shared_ptr<foundation::NSObject> artworkImage(const std::uint8_t* data, std::size_t size,
                                                   std::string* refusal) {
    coregraphics::ImageDecodeLimits limits;
    limits.maxSide = OrvexView::kMaxArtworkSide;
    auto image = coregraphics::ImageDecoder::decodeImage(data, size, limits);
    // A null image without refusedSize means that decoding failed for another reason. The refusal
    // text then stays empty, and the callers, which test it for emptiness, log nothing.
    if (limits.refusedSize && refusal) {
        *refusal = std::to_string(limits.refusedSize->width) + " \u00D7 " +
                   std::to_string(limits.refusedSize->height) + " pixels, more than " +
                   std::to_string(OrvexView::kMaxArtworkSide) + " a side";
    }
    return image ? appkit::NSImage::initWithBitmapImageRep(
                       appkit::NSBitmapImageRep::imageRepSharingPixels(*image))
                 : nullptr;
}

std::shared_ptr<foundation::NSObject> emptyArtwork() {
    return appkit::NSImage::imageNamed("ArtworkEmpty");
}

void put(Value::Dictionary& d, const char* key, Value v) {
    // Storing nothing removes the key, as a mutable dictionary's setter does.
    if (v.isNil()) {
        d.erase(key);
    } else {
        d[key] = std::move(v);
    }
}

// These values do not depend on the track. They are written along with each one because
// removeiTunesData() empties the whole dictionary, flags included.
void putPresentationFlags(Value::Dictionary& d) {
    for (const char* key : kPresentationFlagsOn) d[key] = true;
    for (const char* key : kPresentationFlagsOff) d[key] = false;
}

// One track, from either source, before it is written under both key families.
struct TrackFields {
    // Can be null while hasArtwork is true: the source supplied artwork, but it did not decode or
    // was refused for its size.
    std::shared_ptr<foundation::NSObject> image;
    bool hasArtwork = false;
    // `length` is passed on as text, while `time` is the "m:ss" text that becomes milliseconds. A
    // packet carries them as two fields; a player track fills both from one.
    std::string name, artist, album, genre, composer, length, time;
    std::int64_t year = 0, trackNumber = 0, trackCount = 0, discNumber = 0, discCount = 0, rating = 0,
                 playCount = 0;
    bool isPlaying = false;
};

// Overwrites entries without clearing the dictionary first, so a key it does not write keeps its
// value. Empty texts and zeros are stored too, which stops the previous track's values from
// showing through when the new track lacks a field.
void writeTrackFields(Value::Dictionary& d, const TrackFields& f) {
    d[kiTunesIsArtworkAvailable] = f.hasArtwork;
    // The image goes through put() because it may be absent: a plain assignment would leave a nil
    // entry under the key instead of removing it.
    for (const char* key : {kiTunesArtwork, kiVisualizeAlbumArt}) put(d, key, Value(f.image));
    for (const char* key : {kiTunesName, kiVisualizeName}) d[key] = f.name;
    for (const char* key : {kiTunesArtist, kiVisualizeArtist}) d[key] = f.artist;
    for (const char* key : {kiTunesAlbum, kiVisualizeAlbum}) d[key] = f.album;
    for (const char* key : {kiTunesGenre, kiVisualizeGenre}) d[key] = f.genre;
    d[kiTunesComposer] = f.composer;
    d[kiTunesLength] = f.length;
    for (const char* key : {kiTunesYear, kiVisualizeYear}) d[key] = f.year;
    for (const char* key : {kiTunesTrackNumber, kiVisualizeTrackNumber}) d[key] = f.trackNumber;
    for (const char* key : {kiTunesTrackCount, kiVisualizeNumTracks}) d[key] = f.trackCount;
    d[kiTunesDiscNumber] = f.discNumber;
    d[kiTunesDiscCount] = f.discCount;
    for (const char* key : {kiTunesUserRating, kiVisualizeUserRating}) d[key] = f.rating;
    for (const char* key : {kiTunesPlayCount, kiVisualizePlayCount}) d[key] = f.playCount;
    // Unlike kiTunesLength, which holds text, this key holds a number: "4:05" is stored as 245000.
    d[kiVisualizeLength] = lengthInMilliseconds(f.time);
    d[kiVisualizeIsPlaying] = f.isPlaying;
    putPresentationFlags(d);
}

}  // namespace

std::shared_ptr<foundation::NSObject> OrvexView::imageFromText(const std::string& text,
                                                               std::string* refusal) {
    auto bytes = foundation::Base64::decode(text);
    // Text that is not valid Base64 gives no image and leaves `refusal` untouched, since that
    // explains oversized artwork only.
    if (!bytes) return nullptr;
    return artworkImage(bytes->data(), bytes->size(), refusal);
}

OrvexView::PacketArtwork OrvexView::artworkFromPacket(const Value& packet) {
    const Value& artwork = packet[kTrackArtwork];
    // Presence is decided by the field alone, before any decoding. A field that is not a text, or
    // whose text does not decode, still counts as present, with a null image.
    PacketArtwork out{!artwork.isNil(), nullptr};
    if (const std::string* text = artwork.stringPtr()) {
        std::string refusal;
        out.image = imageFromText(*text, &refusal);
        if (!refusal.empty())
            refusals_.refuse("artwork", "Companion artwork refused: " + refusal, currentDate());
    }
    return out;
}

void OrvexView::setTrackDataFromPacket(const Value& packet) {
    setTrackDataFromPacket(packet, artworkFromPacket(packet));
}

void OrvexView::setTrackDataFromPacket(const Value& packet, const PacketArtwork& artwork) {
    TrackFields fields;
    fields.hasArtwork = artwork.present;
    // The placeholder stands in only when the packet has no artwork field. Artwork that is present
    // but unusable leaves the image null, so the artwork keys are removed and the previous cover
    // does not linger.
    fields.image = artwork.present ? artwork.image : emptyArtwork();
    debugImage_ = Value(fields.image);
    setNeedsDisplay(true);

    fields.name = text(packet[kiTunesName]);
    fields.artist = text(packet[kiTunesArtist]);
    fields.album = text(packet[kAlbum]);
    fields.genre = text(packet[kiTunesGenre]);
    fields.composer = text(packet[kiTunesComposer]);
    fields.length = text(packet[kiTunesLength]);
    fields.time = text(packet[kiTunesTime]);
    fields.year = integer(packet[kiTunesYear]);
    fields.trackNumber = integer(packet[kiTunesTrackNumber]);
    fields.trackCount = integer(packet[kiTunesTrackCount]);
    fields.discNumber = integer(packet[kiTunesDiscNumber]);
    fields.discCount = integer(packet[kiTunesDiscCount]);
    fields.rating = integer(packet[kiTunesUserRating]);
    fields.playCount = integer(packet[kiTunesPlayCount]);
    // The comparison is exact and case-sensitive; a missing state, or one that is not a text,
    // counts as not playing.
    const std::string* state = packet[kPlayerState].stringPtr();
    fields.isPlaying = state && *state == "Playing";

    writeTrackFields(dataiTunes_, fields);
    dataiTunes_[kDate] = text(packet[kDate]);  // only the companion sends a date
    applyPlayingStateReset();
    // The push runs in a later turn of the main run loop and reads dataiTunes_ at that time, so it
    // sends whatever the dictionary holds by then, even if another track has been written in
    // between.
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

void OrvexView::setTrackData(const Value& trackOrInfo) {
    // Accepts two shapes: a notification dictionary, whose track sits under "TrackData", or the
    // track value itself, as updateTrackData() passes it.
    const Value& trackValue = trackOrInfo.dictionary() ? trackOrInfo["TrackData"] : trackOrInfo;
    auto track = trackValue.objectAs<scripting::iTunesTrack>();
    // A missing track reads as a track whose every property is nil, as messages to nil answer.
    static const auto* kNoTrack = new scripting::iTunesTrack();
    const scripting::iTunesTrack& t = track ? *track : *kNoTrack;

    TrackFields fields;
    fields.hasArtwork = !t.artworks.empty();
    if (fields.hasArtwork) {
        // Only the first artwork is used. The list may hold a null entry or one without bytes;
        // both end in a null image, with hasArtwork still true.
        auto data = t.artworks.front() ? t.artworks.front()->rawData().bytes() : nullptr;
        std::string refusal;
        fields.image = data ? artworkImage(data->data(), data->size(), &refusal) : nullptr;
        if (!refusal.empty())
            refusals_.refuse("artwork", "Player artwork refused: " + refusal, currentDate());
    } else {
        fields.image = emptyArtwork();
    }
    fields.name = text(t.name);
    fields.artist = text(t.artist);
    fields.album = text(t.album);
    fields.genre = text(t.genre);
    fields.composer = text(t.composer);
    fields.length = text(t.time);
    // The player's single time text serves both as the displayed length and as the source of the
    // millisecond value.
    fields.time = fields.length;
    fields.year = integer(t.year);
    fields.trackNumber = integer(t.trackNumber);
    fields.trackCount = integer(t.trackCount);
    fields.discNumber = integer(t.discNumber);
    fields.discCount = integer(t.discCount);
    fields.rating = integer(t.rating);
    fields.playCount = integer(t.playedCount);
    // The playing state comes from the manager, not from the track, and is false when there is no
    // manager.
    fields.isPlaying = kqiTunesManager_ && kqiTunesManager_->isPlayingState();

    writeTrackFields(dataiTunes_, fields);
    applyPlayingStateReset();
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

// Sends a direct `false` to the composition's playing input ahead of the regular push, which both
// callers schedule right afterwards. It does nothing when the composition does not publish that
// input.
void OrvexView::applyPlayingStateReset() {
    auto composition = viewQuartzComposition_;
    if (!composition || !publishes(composition->inputKeys(), kiVisualizeIsPlaying)) return;
    const double now = currentDate();
    // Limits the reset to once in more than five seconds. With lastChange_ at 100.0, a call at
    // 105.0 does nothing, while one at 105.5 sends the reset and moves lastChange_ to 105.5.
    if (now - lastChange_ > 5.0) {
        composition->setValue(false, kiVisualizeIsPlaying);
        lastChange_ = now;
    }
}

void OrvexView::trackChanged(const Value& info) {
    if (kqiTunesManager_ && kqiTunesManager_->isPlayingState()) {
        iTunesIsPlaying();
    } else {
        iTunesIsPaused();
    }
    setTrackData(info);
}

void OrvexView::itunesDidClose() {
    removeiTunesData();
}

void OrvexView::clearSongIDWithArtworkCount(const Value&) {}

void OrvexView::removeiTunesData() {
    // Nothing is sent here. The scheduled push finds no entries and sets the published track
    // inputs to nil, which is what clears the old track from the composition.
    dataiTunes_.clear();
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

void OrvexView::iTunesIsPlaying() {}
void OrvexView::iTunesIsPaused() {}
void OrvexView::clearSongID() {}

void OrvexView::updateQCRendererInputData() {
    auto composition = viewQuartzComposition_;
    // Without a composition the key list is empty, so the loop below skips each name and never
    // reaches a call through the null pointer. The support flag and the feed inputs are still
    // updated.
    const std::vector<std::string> keys = composition ? composition->inputKeys() : std::vector<std::string>{};
    const std::unordered_set<std::string> published(keys.begin(), keys.end());
    const bool square = published.count(kRequiresSquareImage) > 0;
    const bool showNoMusic =
        !PreferencesWC::isCatalinaHTTPAPIFixEnabled() && !(kqiTunesManager_ && kqiTunesManager_->isRunning());
    bool supportsTrack = false;

    for (const char* name : kTrackInputNames) {
        if (!published.count(name)) continue;
        auto found = dataiTunes_.find(name);
        // A published input without an entry is set to nil rather than skipped; otherwise it would
        // keep showing the earlier track's value.
        Value value = found == dataiTunes_.end() ? Value() : found->second;
        const std::string_view n(name);
        if (square && (n == kiTunesArtwork || n == kiVisualizeAlbumArt)) {
            if (auto image = value.objectAs<appkit::NSImage>()) {
                auto reps = image->representations();
                double w = reps.empty() ? 0 : reps.front()->pixelsWide();
                double h = reps.empty() ? 0 : reps.front()->pixelsHigh();
                if (w >= 1 && h >= 1) {
                    // The shorter side sets the square: a 600 by 400 cover is resized to fill 400
                    // by 400. The stored image is untouched, since only the local value is
                    // replaced. An image without a representation, or with a side below 1, is sent
                    // as it is.
                    float side = std::min(static_cast<float>(w), static_cast<float>(h));
                    value = Value(kq::resizeImageToFillSize(image, appkit::NSMakeSize(side, side)));
                }
            }
        }
        composition->setValue(value, name);
        // Must follow the setValue above, because it replaces the name just sent. It applies only
        // when the player is the source and is not running, and dataiTunes_ itself never holds
        // this text.
        if (n == kiTunesName && showNoMusic) composition->setValue("No music playing", name);
        supportsTrack = true;
    }
    // One published track input is enough to make this true. It is recomputed on each push, so it
    // follows the composition currently loaded.
    compositionSupportsItunes_ = supportsTrack;
    updateFeedInputs();
}

void OrvexView::updateQCRendererInputDataSystem() {
    // Cleared before the early return, so that losing the composition also drops the result found
    // for the previous one.
    isQCSystemCompatible_ = false;
    auto composition = viewQuartzComposition_;
    if (!composition) return;
    const auto keys = composition->inputKeys();
    for (const char* name : kSystemInputNames) {
        if (publishes(keys, name)) isQCSystemCompatible_ = true;
    }
}

void OrvexView::updateData() {}

void OrvexView::test() {
    auto main = foundation::NSBundle::mainBundle();
    auto path = main ? main->pathForResource("Artwork", "qtz") : std::nullopt;
    // A missing resource leaves the current composition loaded; the view is still added to the
    // window below.
    if (viewQuartzComposition_ && path) viewQuartzComposition_->loadCompositionFromFile(*path);
    if (auto window = this->window(); window && window->contentView() && viewQuartzComposition_) {
        window->contentView()->addSubview(viewQuartzComposition_);
    }
}
