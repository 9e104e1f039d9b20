#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

    // A local artwork file's size and modification time, as read: a player that writes every cover to
    // one file changes them.
    struct FileStamp {
        long long size = 0;
        long long modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // The bytes (nullptr for none) and, for a local file, its stamp before the read.
    using Completion = std::function<void(std::shared_ptr<const foundation::Value::Bytes> bytes,
                                          std::optional<FileStamp> stamp)>;
    // Reads the artwork an address names, off the main thread: a file:// address from disk (a regular
    // file only, within the size cap), an http(s) one through the shared URL session (with its caps and
    // time-outs). Other addresses, and any failure (logged), give nullptr. `completion` runs on the main
    // queue.
    static void load(const std::string& url, Completion completion);
    // The same for a file:// address already read with `stamp`, only when the file's stamp is another
    // now; otherwise `unchanged` runs instead, on the main queue too.
    static void loadIfChanged(const std::string& url, FileStamp stamp, Completion completion,
                              std::function<void()> unchanged);
    // The cap on an artwork's bytes, the same as a fetch's.
    static std::size_t maximumBytes();

private:
    mutable std::once_flag decoded_;
    mutable foundation::Value image_;
};

}  // namespace scripting
