#include "scripting/MPRISArtwork.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "appkit/NSImage.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/FileDescriptor.h"
#include "foundation/NSURLSession.h"
#include "foundation/SystemLog.h"

namespace scripting {

using foundation::Value;

namespace {

using Bytes = std::shared_ptr<const Value::Bytes>;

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
    g_free(path);
    g_free(host);
    return result;
}

// Only a regular file, opened without blocking: a FIFO or a device named by a player must not hang
// the reader or hand out bytes without end.
Bytes readArtworkFile(const std::string& path, std::string& reason) {
    foundation::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return nullptr;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > MPRISArtwork::maximumBytes()) {
        reason = "larger than " + std::to_string(MPRISArtwork::maximumBytes()) + " bytes";
        return nullptr;
    }
    auto bytes = std::make_shared<Value::Bytes>(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd.get(), bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return nullptr;
        }
        if (n == 0) break;  // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    bytes->resize(done);
    return bytes;
}

}  // namespace

MPRISArtwork::MPRISArtwork(Bytes bytes) {
    setRawData(Value::data(std::move(bytes)));
}

Value MPRISArtwork::data() const {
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
                if (!error && data && status >= 200 && status < 300) {
                    bytes = std::make_shared<const Value::Bytes>(std::move(*data));
                } else {
                    foundation::NSLog(
                        "Player artwork %@ not fetched: %@",
                        {url, error ? error->description() : "status " + std::to_string(status)});
                }
                finish(completion, std::move(bytes));
            });
        task->resume();
        return;
    }
    // data: and other schemes are not followed: no artwork.
    finish(completion, nullptr);
}

}  // namespace scripting
