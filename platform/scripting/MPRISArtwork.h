#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Value.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// The one artwork of a desktop player's track: the image file its mpris:artUrl names. Its raw data are
// the file's bytes; its image-typed `data` is the decoded image, made when first read.
class MPRISArtwork : public iTunesArtwork {
public:
    explicit MPRISArtwork(std::shared_ptr<const foundation::Value::Bytes> bytes);
    foundation::Value data() const override;

    using Completion = std::function<void(std::shared_ptr<const foundation::Value::Bytes> bytes)>;
    // Reads the artwork an address names, off the main thread: a file:// address from disk (a regular
    // file only, within the size cap), an http(s) one through the shared URL session (with its caps and
    // time-outs). Other addresses, and any failure (logged), give nullptr. `completion` runs on the main
    // queue.
    static void load(const std::string& url, Completion completion);
    // The cap on an artwork's bytes, the same as a fetch's.
    static std::size_t maximumBytes();

private:
    mutable std::once_flag decoded_;
    mutable foundation::Value image_;
};

}  // namespace scripting
