/*
 * Turns the shared journal's records into batches for one callback, on the run loop the stream is
 * scheduled on. The order of calls is create, scheduleWithRunLoop, then start; start sets up the
 * watches, fixes the cursor and requests a first delivery. After that scheduleDelivery arms at
 * most one timed call at a time, and deliverPending reads everything past the cursor, filters it
 * by root and moves the cursor on. The cursor outlives stop, so a restart continues from it, while
 * invalidate is final.
 */
#include "foundation/FSEventStream.h"

#include <filesystem>

#include "foundation/FSEventJournal.h"
#include "foundation/PathContainment.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

// Absolute, with links and dots resolved, as the platform reports paths; no trailing "/".
std::string canonicalRoot(const std::string& path) {
    // Resolution works for a path that does not exist yet, since only its existing leading part is
    // looked up on disk. On failure the text is only tidied, which can leave a trailing slash for
    // the loop below to strip; "/" itself stays.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    std::string text = (error ? absolute.lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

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
    for (const auto& path : pathsToWatch) stream->roots_.push_back(canonicalRoot(path));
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
    bool watching = false;
    // watchTree comes first in the expression so that an earlier success does not short-circuit
    // the remaining roots.
    for (const auto& root : roots_) watching = journal.watchTree(root) || watching;
    if (!watching) return false;
    // Whatever inotify queued before now belongs to the history this stream may replay.
    journal.readEvents();
    // Identifiers are this process's own: one from elsewhere, or "since now", starts at the present.
    const FSEventStreamEventId last = journal.lastEventId();
    // With the journal at 40, a cursor of 25 replays from 26 on, while 900 is lowered to 40 and
    // replays nothing.
    if (cursor_ == kFSEventStreamEventIdSinceNow || cursor_ > last) cursor_ = last;
    started_ = true;
    // started_ must be set by now, because scheduleDelivery() returns at once on a stream that is
    // not started.
    journal.addStartedStream(shared_from_this());
    source_ = runLoop_->addSource(journal.fileDescriptor(), [] { FSEventJournal::shared().readEvents(); });
    // Replayed history needs this request, as no new event may come to trigger it.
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
    const auto slice = FSEventJournal::shared().recordsAfter(cursor_);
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
    // With the cursor at 10 and records trimmed through 50, each root gets one must-scan event
    // numbered 50, ahead of the surviving records.
    if (slice.droppedThrough > cursor_) {
        // Records this stream had not seen were trimmed from the journal: its roots must be scanned.
        for (const auto& root : roots_) add(root, kTrimmedFlags, slice.droppedThrough);
    }
    for (const auto& entry : slice.records) {
        if (!covers(entry.path)) continue;
        // Must-scan records keep their own path and flags even in folder mode, since folding them
        // into a folder entry would lose the request to scan.
        if (fileEvents || (entry.flags & kFSEventStreamEventFlagMustScanSubDirs)) {
            add(entry.path, entry.flags, entry.eventId);
            continue;
        }
        // Folder-level events: the folder that changed, once per run of events in it.
        std::string folder = std::filesystem::path(entry.path).parent_path().string();
        if (folder != "/") folder += "/";
        // Compares with the last entry only: changes 7 and 8 in /r/a, then 9 in /r/b, give /r/a/
        // with 8 and /r/b/ with 9; a later change in /r/a starts a new entry.
        if (!paths.empty() && paths.back() == Value(folder)) {
            ids.back() = entry.eventId;
        } else {
            add(folder, kFSEventStreamEventFlagNone, entry.eventId);
        }
    }
    // Moves past records outside the roots too, so they are not filtered again, and does so before
    // the callback, which then sees the new latestEventId().
    cursor_ = slice.lastEventId;
    if (ids.empty()) return;
    callback_(*this, ids.size(), Value(std::move(paths)), flags.data(), ids.data());
}

}  // namespace foundation
