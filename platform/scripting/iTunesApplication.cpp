/*
 * Each getter hands application_ to a read function; the state is only cast, so codes outside the
 * named enumerators come through.
 */
#include "scripting/iTunesApplication.h"

#include "scripting/PlayerProperties.h"

namespace scripting {

iTunesEPlS iTunesApplication::playerState() const {
    return static_cast<iTunesEPlS>(readPlayerState(application_));
}

std::shared_ptr<iTunesTrack> iTunesApplication::currentTrack() const {
    return readCurrentTrack(application_);
}

double iTunesApplication::playerPosition() const {
    return readPlayerPosition(application_);
}

}  // namespace scripting
