#pragma once

#include <memory>
#include <vector>

#include "foundation/Value.h"

namespace scripting {

// One artwork of a player's track, as its scripting interface gives it.
class iTunesArtwork : public foundation::NSObject {
public:
    // The artwork's image file bytes (a data value), or nil.
    virtual foundation::Value rawData() const { return rawData_; }
    // The Music player's image-typed property: an image object, a raw descriptor, or nil.
    virtual foundation::Value data() const { return data_; }
    void setRawData(foundation::Value v) { rawData_ = std::move(v); }
    void setData(foundation::Value v) { data_ = std::move(v); }

private:
    foundation::Value rawData_, data_;
};

// The player's current-track scripting object. Each property answers as the player's scripting
// interface would: any object (usually a text or a number), nil when the player gave none.
class iTunesTrack : public foundation::NSObject {
public:
    foundation::Value name, artist, album, genre, composer, time;
    foundation::Value year, trackNumber, trackCount, discNumber, discCount, rating, playedCount;
    std::vector<std::shared_ptr<iTunesArtwork>> artworks;
};

}  // namespace scripting
