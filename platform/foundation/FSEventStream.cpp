#include "foundation/FSEventStream.h"

#include <filesystem>

#include "foundation/FSEventJournal.h"
#include "foundation/PathContainment.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

constexpr FSEventStreamEventFlags kTrimmedFlags =
    kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagUserDropped;

}  // namespace

std::shared_ptr<FSEventStream> FSEventStream::create(Callback callback,
                                                     const std::vector<std::string>& pathsToWatch,
                                                     FSEventStreamEventId sinceWhen, double latency,
                                                     FSEventStreamCreateFlags flags) {
    if (pathsToWatch.empty() || !callback) {
        NSLog("FSEventStream refuses to start without paths or a callback");
        return nullptr;
    }
    auto stream = std::shared_ptr<FSEventStream>(new FSEventStream());
    stream->callback_ = std::move(callback);
    for (const auto& path : pathsToWatch) stream->roots_.push_back(FSEventJournal::normalPath(path));
    stream->cursor_ = sinceWhen;
    stream->latency_ = latency > 0 ? latency : 0;
    stream->flags_ = flags;
    return stream;
}

FSEventStream::~FSEventStream() {
    invalidate();
}

FSEventStreamEventId FSEventStream::currentEventId() {
    return FSEventJournal::shared().lastEventId();
}

// The loop is held by plain pointer and stop() removes the source through it, so it must outlive a
// started stream and stay the same one until stop().
void FSEventStream::scheduleWithRunLoop(NSRunLoop& runLoop) {
    if (!invalidated_) runLoop_ = &runLoop;
}

bool FSEventStream::start() {
    if (started_) return true;
    if (!runLoop_ || invalidated_) return false;
    auto& journal = FSEventJournal::shared();
    // Kept from an earlier start: what happened since it stopped is in the journal.
    if (!leases_) {
        auto leases = std::make_shared<std::vector<FSEventJournal::Lease>>();
        for (const auto& root : roots_) {
            if (auto lease = journal.retainTree(root)) leases->push_back(std::move(lease));
        }
        if (leases->empty()) return false;
        leases_ = std::move(leases);
    }
    // Whatever inotify queued before now belongs to the history this stream may replay.
    journal.readEvents();
    // Identifiers are this process's own: one from elsewhere, or "since now", starts at the present.
    const FSEventStreamEventId last = journal.lastEventId();
    if (cursor_ == kFSEventStreamEventIdSinceNow || cursor_ > last) cursor_ = last;
    started_ = true;
    journal.addStartedStream(shared_from_this());
    source_ = runLoop_->addSource(journal.fileDescriptor(), [] { FSEventJournal::shared().readEvents(); });
    scheduleDelivery();
    return true;
}

void FSEventStream::stop() {
    if (!started_) return;
    started_ = false;
    runLoop_->removeSource(source_);
    // Passes the plain pointer because the destructor also comes through here, when
    // shared_from_this() can no longer be used.
    FSEventJournal::shared().removeStartedStream(this);
}

void FSEventStream::invalidate() {
    stop();
    invalidated_ = true;
    runLoop_ = nullptr;
    leases_.reset();
}

void FSEventStream::scheduleDelivery() {
    if (!started_ || deliveryPending_) return;
    deliveryPending_ = true;
    std::weak_ptr<FSEventStream> weak = weak_from_this();
    runLoop_->schedule(latency_, [weak] {
        if (auto stream = weak.lock()) {
            // Cleared before delivering, so that events recorded during the callback can arm the
            // next call. The weak pointer keeps a waiting call from prolonging the stream's life.
            stream->deliveryPending_ = false;
            stream->deliverPending();
        }
    });
}

bool FSEventStream::covers(const std::string& path) const {
    for (const auto& root : roots_) {
        if (isWithinFolder(path, root)) return true;
    }
    return false;
}

void FSEventStream::deliverPending() {
    if (!started_) return;
    // The callback may release the stream's last owner: hold it until the batch is over.
    auto self = shared_from_this();
    const auto slice = FSEventJournal::shared().recordsAfter(cursor_, roots_);
    const bool fileEvents = (flags_ & kFSEventStreamCreateFlagFileEvents) != 0;
    Value::Array paths;
    std::vector<FSEventStreamEventFlags> flags;
    std::vector<FSEventStreamEventId> ids;
    const auto add = [&](const std::string& path, FSEventStreamEventFlags eventFlags,
                         FSEventStreamEventId id) {
        paths.emplace_back(path);
        flags.push_back(eventFlags);
        ids.push_back(id);
    };
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        // Records under the root that this stream had not seen are missing: the root must be scanned.
        if (slice.droppedThrough[i] > cursor_) add(roots_[i], kTrimmedFlags, slice.droppedThrough[i]);
    }
    for (const auto& entry : slice.records) {
        if (!covers(entry.path)) continue;
        if (fileEvents || (entry.flags & kFSEventStreamEventFlagMustScanSubDirs)) {
            add(entry.path, entry.flags, entry.eventId);
            continue;
        }
        // Folder-level events: the folder that changed, once per run of events in it.
        std::string folder = std::filesystem::path(entry.path).parent_path().string();
        if (folder != "/") folder += "/";
        if (!paths.empty() && paths.back() == Value(folder)) {
            ids.back() = entry.eventId;
        } else {
            add(folder, kFSEventStreamEventFlagNone, entry.eventId);
        }
    }
    cursor_ = slice.lastEventId;
    if (ids.empty()) return;
    callback_(*this, ids.size(), Value(std::move(paths)), flags.data(), ids.data());
}

}  // namespace foundation
