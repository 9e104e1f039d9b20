#pragma once

#include <cstdint>
#include <memory>

#include "foundation/NSAppleEventDescriptor.h"
#include "scripting/SBApplication.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// iTunes' player-state enumeration. The player may report any other 32-bit code.
enum iTunesEPlS : std::uint32_t {
    iTunesEPlSStopped = foundation::fourCharCode("kPSS"),
    iTunesEPlSPlaying = foundation::fourCharCode("kPSP"),
    iTunesEPlSPaused = foundation::fourCharCode("kPSp"),
    iTunesEPlSFastForwarding = foundation::fourCharCode("kPSF"),
    iTunesEPlSRewinding = foundation::fourCharCode("kPSR"),
};

// The iTunes scripting interface over one application object: a typed view, not a second object.
class iTunesApplication {
public:
    iTunesApplication() = default;
    explicit iTunesApplication(std::shared_ptr<SBApplication> application)
        : application_(std::move(application)) {}
    const std::shared_ptr<SBApplication>& application() const { return application_; }

    bool isRunning() const { return application_ && application_->isRunning(); }
    iTunesEPlS playerState() const;
    std::shared_ptr<iTunesTrack> currentTrack() const;
    // Seconds.
    double playerPosition() const;

private:
    std::shared_ptr<SBApplication> application_;
};

}  // namespace scripting
