#pragma once

#include "foundation/Value.h"

// What the music player bridge tells each of its observers. The two optional messages reach only
// observers that say they implement them.
class MusicPlayerObserver {
public:
    virtual ~MusicPlayerObserver() = default;
    // A dictionary with "TrackData" (the current track) and "Date" (when the state was read).
    virtual void trackChanged(const foundation::Value& info) = 0;
    virtual void itunesDidClose() = 0;
    // The notification's "Artwork Count", or nil.
    virtual void clearSongIDWithArtworkCount(const foundation::Value& count) = 0;
    virtual bool implementsPlayerDidPause() const { return false; }
    virtual void playerDidPause() {}
    virtual bool implementsPlayerDidStop() const { return false; }
    virtual void playerDidStop() {}
};
