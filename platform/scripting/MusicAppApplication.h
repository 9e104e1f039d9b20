#pragma once

#include <cstdint>
#include <memory>

#include "foundation/NSAppleEventDescriptor.h"
#include "scripting/SBApplication.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// The Music application's track and artwork have the properties of iTunes' ones; its artwork's `data`
// is declared as an image.
using MusicAppTrack = iTunesTrack;
using MusicAppArtwork = iTunesArtwork;

// The Music application's player-state enumeration (the codes iTunes uses).
enum MusicAppEPlS : std::uint32_t {
    MusicAppEPlSStopped = foundation::fourCharCode("kPSS"),
    MusicAppEPlSPlaying = foundation::fourCharCode("kPSP"),
    MusicAppEPlSPaused = foundation::fourCharCode("kPSp"),
    MusicAppEPlSFastForwarding = foundation::fourCharCode("kPSF"),
    MusicAppEPlSRewinding = foundation::fourCharCode("kPSR"),
};

// The Music scripting interface over one application object: a typed view, not a second object.
class MusicAppApplication {
public:
    MusicAppApplication() = default;
    explicit MusicAppApplication(std::shared_ptr<SBApplication> application)
        : application_(std::move(application)) {}
    const std::shared_ptr<SBApplication>& application() const { return application_; }

    bool isRunning() const { return application_ && application_->isRunning(); }
    MusicAppEPlS playerState() const;
    std::shared_ptr<MusicAppTrack> currentTrack() const;
    // Seconds.
    double playerPosition() const;

private:
    std::shared_ptr<SBApplication> application_;
};

}  // namespace scripting
