/*
 * Turns inotify's per-folder events into one numbered, bounded list of records that streams read
 * by event id. watchTree puts a watch on each folder of a tree, folders_ leads from a watch
 * descriptor back to its path, and handle keeps that map in step as folders appear, move and
 * vanish. readEvents drains the kernel's queue under mutex_, then releases it and tells the
 * started streams to schedule delivery. The helpers record, addWatches, removeWatchesUnder,
 * handleOverflow and handle expect mutex_ to be held already.
 */
#include "foundation/FSEventJournal.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/FSEventStream.h"
#include "foundation/PathContainment.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

// Opening and reading files is left out, so only changes make records. IN_DONT_FOLLOW keeps a
// symbolic link from leading the watch elsewhere, and IN_EXCL_UNLINK silences files that are
// deleted but still open.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                     IN_EXCL_UNLINK;

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The item-kind flags of what stands at `path` now; a file when nothing does any more.
FSEventStreamEventFlags kindFlags(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return kFSEventStreamEventFlagItemIsFile;
    // Folders return before the link count is looked at, since a folder commonly has more than one
    // link without being a hard link.
    if (S_ISDIR(info.st_mode)) return kFSEventStreamEventFlagItemIsDir;
    FSEventStreamEventFlags flags =
        S_ISLNK(info.st_mode) ? kFSEventStreamEventFlagItemIsSymlink : kFSEventStreamEventFlagItemIsFile;
    if (info.st_nlink > 1) flags |= kFSEventStreamEventFlagItemIsHardlink;
    return flags;
}

}  // namespace

FSEventJournal& FSEventJournal::shared() {
    // Never destroyed: streams may outlive static destruction order at exit.
    static FSEventJournal* journal = new FSEventJournal();
    return *journal;
}

FSEventJournal::FSEventJournal() {
    // Non-blocking, because readEvents reads until nothing is left and would otherwise hang there
    // with the mutex held.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) NSLog("FSEventJournal cannot watch folders: %@", {std::strerror(errno)});
}

std::uint64_t FSEventJournal::lastEventId() const {
    std::lock_guard lock(mutex_);
    return lastEventId_;
}

void FSEventJournal::record(const std::string& path, std::uint32_t flags) {
    records_.push_back({++lastEventId_, path, flags});
    // The highest id given up is remembered so that a reader can tell it missed something. If the
    // capacity were 3, recording event 4 would drop event 1 and set droppedThrough_ to 1.
    if (records_.size() > capacity) {
        droppedThrough_ = records_.front().eventId;
        records_.pop_front();
    }
}

bool FSEventJournal::watchTree(const std::string& root) {
    std::error_code error;
    // The link itself is examined, so a root that is a symbolic link to a folder is refused.
    if (fd_ < 0 || !std::filesystem::is_directory(std::filesystem::symlink_status(root, error))) {
        NSLog("FSEventStream cannot watch %@: no folder", {root});
        return false;
    }
    std::lock_guard lock(mutex_);
    bool known = false;
    for (const auto& r : roots_) known = known || r == root;
    // A root is listed once, however often it is asked for. Walking it again is harmless: inotify
    // returns the same descriptor for a folder already watched.
    if (!known) roots_.push_back(root);
    addWatches(root, false);
    return true;
}

void FSEventJournal::addWatches(const std::string& root, bool reportContents) {
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        // The watch comes before the listing. An item made in between then shows up in the
        // listing, as an event or as both, but is not lost; the other order would leave a gap.
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kWatchMask);
        if (wd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // gone again before we got there
            NSLog("FSEventStream cannot watch %@: %@", {folder, std::strerror(errno)});
            // Part of the tree is now unwatched, for instance because the user's watch limit is
            // reached, so readers are told to scan it themselves.
            record(root, kFSEventStreamEventFlagMustScanSubDirs);
            continue;
        }
        // For a folder that was already watched this replaces the old path with the current one.
        folders_[wd] = folder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string path = it->path().string();
            // Judged without following links, so a link to a folder is not descended into and
            // cannot send the walk round in circles.
            const bool isFolder = it->symlink_status(error).type() == std::filesystem::file_type::directory;
            // What appeared in a new folder before its watch did: report it as created.
            if (reportContents) record(path, kFSEventStreamEventFlagItemCreated | kindFlags(path));
            if (isFolder) pending.push_back(path);
        }
    }
}

void FSEventJournal::removeWatchesUnder(const std::string& folder) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (isWithinFolder(it->second, folder)) {
            ::inotify_rm_watch(fd_, it->first);
            // The kernel answers the removal with an IN_IGNORED event; with the entry gone, handle
            // drops it as an unknown descriptor.
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

void FSEventJournal::handleOverflow() {
    // What changed is unknown, so each root gets one record asking for a full scan, and the walk
    // does not report items one by one.
    for (const auto& root : roots_) {
        record(root, kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped);
        // Folders made while events were lost have no watch yet.
        addWatches(root, false);
    }
}

void FSEventJournal::handle(const RawEvent& event, const std::map<std::uint32_t, std::string>& movedTo) {
    // Must come first: an overflow event carries descriptor -1, which the lookup below would
    // discard.
    if (event.mask & IN_Q_OVERFLOW) {
        handleOverflow();
        return;
    }
    auto folder = folders_.find(event.wd);
    // Events queued before their watch was removed still arrive and are dropped here.
    if (folder == folders_.end()) return;
    // The kernel has ended this watch, and its descriptor means nothing any more.
    if (event.mask & IN_IGNORED) {
        folders_.erase(folder);
        return;
    }
    const std::string base = folder->second;
    if (event.name.empty()) {
        // The folder's own events reach us from its parent's watch, except for a root's.
        bool isRoot = false;
        for (const auto& root : roots_) isRoot = isRoot || root == base;
        if (!isRoot) return;
        if (event.mask & IN_DELETE_SELF) {
            record(base, kFSEventStreamEventFlagItemRemoved | kFSEventStreamEventFlagItemIsDir);
            // A deleted root is forgotten, so a later overflow does not report it or try to watch
            // it again.
            std::erase(roots_, base);
        }
        if (event.mask & IN_ATTRIB)
            record(base, kFSEventStreamEventFlagItemInodeMetaMod | kFSEventStreamEventFlagItemIsDir);
        return;
    }
    const std::string path = joined(base, event.name);
    FSEventStreamEventFlags flags = 0;
    if (event.mask & IN_CREATE) flags |= kFSEventStreamEventFlagItemCreated;
    if (event.mask & IN_DELETE) flags |= kFSEventStreamEventFlagItemRemoved;
    if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= kFSEventStreamEventFlagItemRenamed;
    if (event.mask & IN_MODIFY) flags |= kFSEventStreamEventFlagItemModified;
    if (event.mask & IN_ATTRIB) flags |= kFSEventStreamEventFlagItemInodeMetaMod;
    if (flags == 0) return;
    if (event.mask & IN_ISDIR) {
        flags |= kFSEventStreamEventFlagItemIsDir;
    } else {
        // The old name of a renamed item is gone: its kind is that of its new name.
        auto renamed = (event.mask & IN_MOVED_FROM) ? movedTo.find(event.cookie) : movedTo.end();
        flags |= kindFlags(renamed != movedTo.end() ? renamed->second : path);
    }
    record(path, flags);
    if (event.mask & IN_ISDIR) {
        // A watch follows its folder through a rename and would go on reporting the old path, so
        // the old watches go and the new location is walked afresh. Contents are reported only for
        // a created folder: with a/b made in quick succession, b may exist before a is watched.
        // The contents of a moved folder are not new.
        if (event.mask & IN_MOVED_FROM) removeWatchesUnder(path);
        if (event.mask & IN_CREATE) addWatches(path, true);
        if (event.mask & IN_MOVED_TO) addWatches(path, false);
    }
}

void FSEventJournal::readEvents() {
    if (fd_ < 0) return;
    bool recorded = false;
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t before = lastEventId_;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            // The whole buffer is decoded before any event is handled, because the event for an
            // old name comes ahead of the one that tells its new name.
            std::vector<RawEvent> events;
            std::map<std::uint32_t, std::string> movedTo;
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
                const auto* raw = reinterpret_cast<const inotify_event*>(buffer + offset);
                RawEvent event{raw->wd, raw->mask, raw->cookie,
                               raw->len ? std::string(raw->name) : std::string()};
                // Checked with count first, as indexing an unknown descriptor would add an empty
                // path to folders_.
                if ((event.mask & IN_MOVED_TO) && folders_.count(event.wd)) {
                    movedTo[event.cookie] = joined(folders_[event.wd], event.name);
                }
                events.push_back(std::move(event));
                // Records vary in length: the 16-byte header is followed by `len` bytes of name,
                // padded with nulls. A name stored in 16 bytes moves the offset by 32.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
            }
            for (const auto& event : events) handle(event, movedTo);
        }
        recorded = lastEventId_ != before;
    }
    if (!recorded) return;
    // Strong references are gathered under the mutex and used after it is released, so a stream
    // stays alive during its call and can come back to the journal for records.
    std::vector<std::shared_ptr<FSEventStream>> streams;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : started_) {
            if (auto stream = weak.lock()) streams.push_back(std::move(stream));
        }
    }
    for (const auto& stream : streams) stream->scheduleDelivery();
}

FSEventJournal::Slice FSEventJournal::recordsAfter(std::uint64_t eventId) const {
    std::lock_guard lock(mutex_);
    // The records, the last id and the dropped mark are taken under one lock, so they describe the
    // same moment.
    Slice slice{{}, lastEventId_, droppedThrough_};
    for (const auto& entry : records_) {
        if (entry.eventId > eventId) slice.records.push_back(entry);
    }
    return slice;
}

void FSEventJournal::addStartedStream(const std::shared_ptr<FSEventStream>& stream) {
    std::lock_guard lock(mutex_);
    // Held weakly: being started does not keep a stream alive.
    started_.push_back(stream);
}

void FSEventJournal::removeStartedStream(const FSEventStream* stream) {
    std::lock_guard lock(mutex_);
    std::erase_if(started_, [stream](const std::weak_ptr<FSEventStream>& weak) {
        auto locked = weak.lock();
        // Expired entries are swept out along the way. A stream already being destroyed can no
        // longer be locked, so its entry goes as one of these.
        return !locked || locked.get() == stream;
    });
}

}  // namespace foundation
