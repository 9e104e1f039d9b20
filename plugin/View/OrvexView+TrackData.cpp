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
#include "foundation/NSBundle.h"
#include "foundation/Base64.h"
#include "foundation/NSRunLoop.h"
#include "scripting/iTunesTrack.h"

using foundation::Value;
using namespace trackkeys;

namespace {

double currentDate() { return foundation::NSRunLoop::mainRunLoop().clock()->date(); }

std::string text(const Value& v) { return kq::NSStringKq::validString(v); }

// A number field as a 64-bit integer; anything else counts as 0.
std::int64_t integer(const Value& v) { return v.integer().value_or(0); }

// The leading decimal integer of a text, as C's atoi reads it: leading spaces, an optional sign.
long long leadingInteger(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

// "m:ss" in milliseconds; any other number of ":"-separated parts gives 0.
std::int64_t lengthInMilliseconds(const std::string& time) {
    auto colon = time.find(':');
    if (colon == std::string::npos || time.find(':', colon + 1) != std::string::npos) return 0;
    long long minutes = leadingInteger(time.substr(0, colon));
    long long seconds = leadingInteger(time.substr(colon + 1));
    return static_cast<std::int64_t>((minutes * 60 + seconds) * 1000);
}

std::shared_ptr<foundation::NSObject> emptyArtwork() { return appkit::NSImage::imageNamed("ArtworkEmpty"); }

void put(Value::Dictionary& d, const char* key, Value v) {
    // Storing nothing removes the key, as a mutable dictionary's setter does.
    if (v.isNil()) {
        d.erase(key);
    } else {
        d[key] = std::move(v);
    }
}

void putPresentationFlags(Value::Dictionary& d) {
    for (const char* key : kPresentationFlagsOn) d[key] = true;
    for (const char* key : kPresentationFlagsOff) d[key] = false;
}

bool publishes(const std::vector<std::string>& keys, const char* key) {
    for (const auto& k : keys) {
        if (k == key) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<foundation::NSObject> OrvexView::imageFromText(const std::string& text) {
    auto bytes = foundation::Base64::decode(text);
    if (!bytes) return nullptr;
    return appkit::NSImage::initWithData(*bytes);
}

void OrvexView::setTrackDataFromPacket(const Value& packet) {
    std::shared_ptr<foundation::NSObject> image;
    const Value artwork = packet[kTrackArtwork];
    const bool hasArtwork = !artwork.isNil();
    if (hasArtwork) {
        image = artwork.stringPtr() ? imageFromText(*artwork.stringPtr()) : nullptr;
    } else {
        image = emptyArtwork();
    }
    debugImage_ = Value(image);
    setNeedsDisplay(true);

    auto& d = dataiTunes_;
    d[kiTunesIsArtworkAvailable] = hasArtwork;
    d[kiTunesName] = text(packet[kiTunesName]);
    d[kiTunesArtist] = text(packet[kiTunesArtist]);
    d[kiTunesAlbum] = text(packet[kAlbum]);
    put(d, kiTunesArtwork, Value(image));
    d[kDate] = text(packet[kDate]);
    d[kiTunesGenre] = text(packet[kiTunesGenre]);
    d[kiTunesLength] = text(packet[kiTunesLength]);
    d[kiTunesComposer] = text(packet[kiTunesComposer]);
    for (const char* key : {kiTunesYear, kiTunesTrackNumber, kiTunesTrackCount, kiTunesDiscNumber, kiTunesDiscCount,
                            kiTunesUserRating, kiTunesPlayCount}) {
        d[key] = integer(packet[key]);
    }

    d[kiVisualizeName] = text(packet[kiTunesName]);
    d[kiVisualizeArtist] = text(packet[kiTunesArtist]);
    d[kiVisualizeAlbum] = text(packet[kAlbum]);
    put(d, kiVisualizeAlbumArt, Value(image));
    d[kiVisualizeGenre] = text(packet[kiTunesGenre]);
    d[kiVisualizeYear] = integer(packet[kiTunesYear]);
    d[kiVisualizeTrackNumber] = integer(packet[kiTunesTrackNumber]);
    d[kiVisualizeNumTracks] = integer(packet[kiTunesTrackCount]);
    d[kiVisualizeUserRating] = integer(packet[kiTunesUserRating]);
    d[kiVisualizePlayCount] = integer(packet[kiTunesPlayCount]);

    d[kiVisualizeLength] = lengthInMilliseconds(text(packet[kiTunesTime]));
    const std::string* state = packet[kPlayerState].stringPtr();
    d[kiVisualizeIsPlaying] = state && *state == "Playing";
    putPresentationFlags(d);

    applyPlayingStateReset();
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

void OrvexView::setTrackData(const Value& trackOrInfo) {
    Value trackValue = trackOrInfo.dictionary() ? trackOrInfo["TrackData"] : trackOrInfo;
    auto track = trackValue.objectAs<scripting::iTunesTrack>();
    // A missing track reads as a track whose every property is nil, as messages to nil answer.
    static const scripting::iTunesTrack kNoTrack;
    const scripting::iTunesTrack& t = track ? *track : kNoTrack;

    std::shared_ptr<foundation::NSObject> image;
    const bool hasArtwork = !t.artworks.empty();
    if (hasArtwork) {
        auto data = t.artworks.front() ? t.artworks.front()->rawData().bytes() : nullptr;
        image = data ? appkit::NSImage::initWithData(*data) : nullptr;
    } else {
        image = emptyArtwork();
    }

    auto& d = dataiTunes_;
    d[kiTunesIsArtworkAvailable] = hasArtwork;
    d[kiTunesName] = text(t.name);
    d[kiTunesArtist] = text(t.artist);
    d[kiTunesAlbum] = text(t.album);
    put(d, kiTunesArtwork, Value(image));
    d[kiTunesYear] = integer(t.year);
    d[kiTunesTrackNumber] = integer(t.trackNumber);
    d[kiTunesTrackCount] = integer(t.trackCount);
    d[kiTunesDiscNumber] = integer(t.discNumber);
    d[kiTunesDiscCount] = integer(t.discCount);
    d[kiTunesGenre] = text(t.genre);
    d[kiTunesUserRating] = integer(t.rating);
    d[kiTunesPlayCount] = integer(t.playedCount);
    d[kiTunesLength] = text(t.time);
    d[kiTunesComposer] = text(t.composer);
    d[kiVisualizeAlbum] = text(t.album);
    d[kiVisualizeArtist] = text(t.artist);
    d[kiVisualizeName] = text(t.name);
    put(d, kiVisualizeAlbumArt, Value(image));
    d[kiVisualizeYear] = integer(t.year);
    d[kiVisualizeTrackNumber] = integer(t.trackNumber);
    d[kiVisualizeNumTracks] = integer(t.trackCount);
    d[kiVisualizeGenre] = text(t.genre);
    d[kiVisualizeUserRating] = integer(t.rating);
    d[kiVisualizePlayCount] = integer(t.playedCount);
    d[kiVisualizeLength] = lengthInMilliseconds(text(t.time));
    d[kiVisualizeIsPlaying] = kqiTunesManager_ && kqiTunesManager_->isPlayingState();
    putPresentationFlags(d);

    applyPlayingStateReset();
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

void OrvexView::applyPlayingStateReset() {
    auto composition = viewQuartzComposition_;
    if (!composition || !publishes(composition->inputKeys(), kiVisualizeIsPlaying)) return;
    const double now = currentDate();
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

void OrvexView::itunesDidClose() { removeiTunesData(); }

void OrvexView::clearSongIDWithArtworkCount(const Value&) {}

void OrvexView::removeiTunesData() {
    dataiTunes_.clear();
    performAfterDelay(0.0, &OrvexView::updateQCRendererInputData);
}

void OrvexView::iTunesIsPlaying() {}
void OrvexView::iTunesIsPaused() {}
void OrvexView::clearSongID() {}

void OrvexView::updateQCRendererInputData() {
    auto composition = viewQuartzComposition_;
    const std::vector<std::string> keys = composition ? composition->inputKeys() : std::vector<std::string>{};
    const std::unordered_set<std::string> published(keys.begin(), keys.end());
    const bool square = published.count(kRequiresSquareImage) > 0;
    const bool showNoMusic = !PreferencesWC::isCatalinaHTTPAPIFixEnabled() &&
                             !(kqiTunesManager_ && kqiTunesManager_->isRunning());
    bool supportsTrack = false;

    for (const char* name : kTrackInputNames) {
        if (!published.count(name)) continue;
        auto found = dataiTunes_.find(name);
        Value value = found == dataiTunes_.end() ? Value() : found->second;
        const std::string_view n(name);
        if (square && (n == kiTunesArtwork || n == kiVisualizeAlbumArt)) {
            if (auto image = value.objectAs<appkit::NSImage>()) {
                auto reps = image->representations();
                double w = reps.empty() ? 0 : reps.front()->pixelsWide();
                double h = reps.empty() ? 0 : reps.front()->pixelsHigh();
                if (w >= 1 && h >= 1) {
                    float side = std::min(static_cast<float>(w), static_cast<float>(h));
                    value = Value(kq::resizeImageToFillSize(image, appkit::NSMakeSize(side, side)));
                }
            }
        }
        composition->setValue(value, name);
        if (n == kiTunesName && showNoMusic) composition->setValue("No music playing", name);
        supportsTrack = true;
    }
    compositionSupportsItunes_ = supportsTrack;
    updateFeedInputs();
}

void OrvexView::updateQCRendererInputDataSystem() {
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
    if (viewQuartzComposition_ && path) viewQuartzComposition_->loadCompositionFromFile(*path);
    if (auto window = this->window(); window && window->contentView() && viewQuartzComposition_) {
        window->contentView()->addSubview(viewQuartzComposition_);
    }
}
