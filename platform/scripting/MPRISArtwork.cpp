/*
 * Turns an artwork address into bytes and, on demand, into an image. A file address is stamped and
 * read on a utility queue, an http(s) one goes through the shared URL session, and both end in
 * finish, which brings the result back to the main queue. The stamp given with a local file can be
 * passed to loadIfChanged, which reads the file again only when its size or modification time
 * differs.
 */
#include "scripting/MPRISArtwork.h"

#include <glib.h>
#include <sys/stat.h>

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

using FileStamp = MPRISArtwork::FileStamp;

// Queues the completion even when the answer is known at once, so it does not run inside the load
// call it belongs to.
void finish(const MPRISArtwork::Completion& completion, Bytes bytes,
            std::optional<FileStamp> stamp = std::nullopt) {
    dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                             [completion, bytes = std::move(bytes), stamp] { completion(bytes, stamp); });
}

// The path of a local file:// address; none for another host or an address GLib cannot read.
std::optional<std::string> localPath(const std::string& url) {
    gchar* host = nullptr;
    // Percent escapes are undone here, so a name written a%20b.png is looked up on disk as "a
    // b.png".
    gchar* path = g_filename_from_uri(url.c_str(), &host, nullptr);
    std::optional<std::string> result;
    if (path && (!host || std::strcmp(host, "localhost") == 0)) result = path;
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

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2'000'000'005. Two
    // writes of equal size within one second can thus still differ.
    return FileStamp{
        static_cast<long long>(status.st_size),
        static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The stamp is taken before the read: a file rewritten meanwhile shows another stamp at the next look.
void readLocal(const std::string& url, const std::optional<std::string>& path, std::optional<FileStamp> stamp,
               const MPRISArtwork::Completion& completion) {
    std::string reason = "not a local file address";
    Bytes bytes = path ? readArtworkFile(*path, reason) : nullptr;
    if (!bytes) foundation::NSLog("Player artwork %@ not read: %@", {url, reason});
    // A failed read reports no stamp, so the caller is not left holding a stamp for a file whose
    // bytes it never got.
    if (!bytes) stamp.reset();
    finish(completion, std::move(bytes), stamp);
}

}  // namespace

MPRISArtwork::MPRISArtwork(Bytes bytes) {
    setRawData(Value::data(std::move(bytes)));
}

Value MPRISArtwork::data() const {
    // Decodes once, even when several threads ask together. Bytes that give no image leave image_
    // nil and are not tried again.
    std::call_once(decoded_, [this] {
        auto bytes = rawData().bytes();
        if (auto image = bytes ? appkit::NSImage::initWithData(*bytes) : nullptr) image_ = Value(image);
    });
    return image_;
}

std::size_t MPRISArtwork::maximumBytes() {
    return foundation::NSURLSessionConfiguration::defaultSessionConfiguration().maximumBodyBytes;
}

void MPRISArtwork::load(const std::string& url, Completion completion) {
    if (url.rfind("file:", 0) == 0) {
        dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::Utility),
                                 [url, completion] {
                                     auto path = localPath(url);
                                     readLocal(url, path, path ? stampOf(*path) : std::nullopt, completion);
                                 });
        return;
    }
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        auto task = foundation::NSURLSession::sharedSession()->dataTaskWithURL(
            url, [url, completion](std::optional<Value::Bytes> data,
                                   std::shared_ptr<foundation::NSHTTPURLResponse> response,
                                   std::shared_ptr<foundation::NSError> error) {
                // A missing response counts as status 0, which lies outside 200 to 299 and so
                // takes the logging branch, as does a 404 that came with a body.
                const long status = response ? response->statusCode() : 0;
                Bytes bytes;
                if (!error && data && status >= 200 && status < 300) {
                    bytes = std::make_shared<const Value::Bytes>(std::move(*data));
                } else {
                    foundation::NSLog(
                        "Player artwork %@ not fetched: %@",
                        {url, error ? error->description() : "status " + std::to_string(status)});
                }
                // Fetched bytes carry no stamp: looking again for changes is for local files only.
                finish(completion, std::move(bytes));
            });
        task->resume();
        return;
    }
    // data: and other schemes are not followed: no artwork.
    finish(completion, nullptr);
}

void MPRISArtwork::loadIfChanged(const std::string& url, FileStamp stamp, Completion completion,
                                 std::function<void()> unchanged) {
    dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::Utility),
                             [url, stamp, completion, unchanged] {
                                 auto path = localPath(url);
                                 auto now = path ? stampOf(*path) : std::nullopt;
                                 // A file that has vanished gives no stamp, which differs from any
                                 // real one, so it goes on to readLocal, fails there and completes
                                 // with nullptr instead of counting as unchanged.
                                 if (now == std::optional<FileStamp>(stamp))
                                     return dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                                                                     unchanged);
                                 readLocal(url, path, now, completion);
                             });
}

}  // namespace scripting
