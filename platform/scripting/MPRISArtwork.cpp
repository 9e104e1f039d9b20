/*
 * Turns an artwork address into bytes, and bytes into an image. `load` chooses a route by the
 * address's prefix: a file is read on a background queue through `localPath` and
 * `readArtworkFile`, a web address goes through the shared session, and each route ends in
 * `finish`, which brings the result back to the main queue. An artwork object built from such
 * bytes keeps them as its raw data and decodes them only when `data` is asked for.
 */
#include "scripting/MPRISArtwork.h"

#include <glib.h>

#include <cstring>

#include "appkit/NSImage.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/InputFile.h"
#include "foundation/NSURLSession.h"
#include "foundation/SystemLog.h"

namespace scripting {

using foundation::Value;

namespace {

using Bytes = std::shared_ptr<const Value::Bytes>;

// The bytes travel as a shared pointer, so the hop between threads does not copy the picture.
void finish(const MPRISArtwork::Completion& completion, Bytes bytes) {
    dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                             [completion, bytes = std::move(bytes)] { completion(bytes); });
}

// The path of a local file:// address; none for another host or an address GLib cannot read.
std::optional<std::string> localPath(const std::string& url) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(url.c_str(), &host, nullptr);
    std::optional<std::string> result;
    if (path && (!host || std::strcmp(host, "localhost") == 0)) result = path;
    // The path was copied into the result above, and g_free accepts null, so one release serves
    // success and failure alike.
    g_free(path);
    g_free(host);
    return result;
}

// Only a regular file, opened without blocking: a FIFO or a device named by a player must not hang
// the reader or hand out bytes without end.
Bytes readArtworkFile(const std::string& path, std::string& reason) {
    auto text = foundation::InputFile::read(path, MPRISArtwork::maximumBytes(), &reason);
    if (!text) return nullptr;
    return std::make_shared<const Value::Bytes>(text->begin(), text->end());
}

}  // namespace

MPRISArtwork::MPRISArtwork(Bytes bytes) {
    setRawData(Value::data(std::move(bytes)));
}

Value MPRISArtwork::data() const {
    // Several threads may ask for the image at once; one decodes and the others wait for it. Bytes
    // that are missing or cannot be decoded leave the value empty, and later calls do not try
    // again.
    std::call_once(decoded_, [this] {
        auto bytes = rawData().bytes();
        if (auto image = bytes ? appkit::NSImage::initWithData(*bytes) : nullptr) image_ = Value(image);
    });
    return image_;
}

std::size_t MPRISArtwork::maximumBytes() {
    // Taking the number from the session's configuration keeps files and downloads under one
    // limit.
    return foundation::NSURLSessionConfiguration::defaultSessionConfiguration().maximumBodyBytes;
}

void MPRISArtwork::load(const std::string& url, Completion completion) {
    if (url.rfind("file:", 0) == 0) {
        dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::Utility),
                                 [url, completion] {
                                     // This text is logged when `localPath` refuses the address; a
                                     // failed read can replace it, as `readArtworkFile` takes it
                                     // by reference.
                                     std::string reason = "not a local file address";
                                     auto path = localPath(url);
                                     Bytes bytes = path ? readArtworkFile(*path, reason) : nullptr;
                                     if (!bytes)
                                         foundation::NSLog("Player artwork %@ not read: %@", {url, reason});
                                     finish(completion, std::move(bytes));
                                 });
        return;
    }
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        auto task = foundation::NSURLSession::sharedSession()->dataTaskWithURL(
            url, [url, completion](std::optional<Value::Bytes> data,
                                   std::shared_ptr<foundation::NSHTTPURLResponse> response,
                                   std::shared_ptr<foundation::NSError> error) {
                const long status = response ? response->statusCode() : 0;
                Bytes bytes;
                // A reply can carry a body and still be no picture: a 404 page has data and no
                // transport error, so the status must lie in 200 to 299. No response counts as
                // status 0 and fails too.
                if (!error && data && status >= 200 && status < 300) {
                    bytes = std::make_shared<const Value::Bytes>(std::move(*data));
                } else {
                    foundation::NSLog(
                        "Player artwork %@ not fetched: %@",
                        {url, error ? error->description() : "status " + std::to_string(status)});
                }
                finish(completion, std::move(bytes));
            });
        // A session task is created suspended; without this the request would not start and the
        // completion would not run.
        task->resume();
        return;
    }
    // data: and other schemes are not followed: no artwork.
    finish(completion, nullptr);
}

}  // namespace scripting
