/*
 * Forwards each read to the shared player readers; the state code is cast unchecked, so 0 or
 * another undeclared value can come back.
 */
#include "scripting/MusicAppApplication.h"

#include "scripting/PlayerProperties.h"

namespace scripting {

MusicAppEPlS MusicAppApplication::playerState() const {
    return static_cast<MusicAppEPlS>(readPlayerState(application_));
}

std::shared_ptr<MusicAppTrack> MusicAppApplication::currentTrack() const {
    return readCurrentTrack(application_);
}

double MusicAppApplication::playerPosition() const {
    return readPlayerPosition(application_);
}

}  // namespace scripting
