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

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                     IN_EXCL_UNLINK;
// How often a parent is looked for again when folders keep appearing and vanishing under it.
constexpr int kSettleAttempts = 64;

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

// The closest folder that exists on the way up from `path`.
std::string nearestFolder(const std::string& path) {
    std::filesystem::path at = std::filesystem::path(path).parent_path();
    while (!isFolder(at.string()) && at.has_relative_path()) at = at.parent_path();
    return at.string();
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

// Ends its tree's lease with the last owner.
struct FSEventJournal::TreeLease {
    explicit TreeLease(std::string root) : root(std::move(root)) {}
    TreeLease(const TreeLease&) = delete;
    TreeLease& operator=(const TreeLease&) = delete;
    std::string root;
    ~TreeLease() { FSEventJournal::shared().releaseTree(root); }
};

FSEventJournal& FSEventJournal::shared() {
    // Never destroyed: streams may outlive static destruction order at exit.
    static FSEventJournal* journal = new FSEventJournal();
    return *journal;
}

std::string FSEventJournal::normalPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    std::string text = (error ? absolute.lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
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

bool FSEventJournal::covered(const std::string& path) const {
    for (const auto& [root, state] : roots_) {
        if (isWithinFolder(path, root)) return true;
    }
    return false;
}

bool FSEventJournal::withinPresentRoot(const std::string& path) const {
    for (const auto& [root, state] : roots_) {
        if (state.present && isWithinFolder(path, root)) return true;
    }
    return false;
}

bool FSEventJournal::leadsToAbsentRoot(const std::string& path) const {
    for (const auto& [root, state] : roots_) {
        if (!state.present && isWithinFolder(root, path)) return true;
    }
    return false;
}

void FSEventJournal::record(const std::string& path, std::uint32_t flags) {
    // Events no lease covers would only crowd out the history of those that are kept.
    if (!covered(path)) return;
    records_.push_back({++lastEventId_, path, flags});
    if (records_.size() <= capacity) return;
    for (auto& [root, state] : roots_) {
        if (isWithinFolder(records_.front().path, root)) state.droppedThrough = records_.front().eventId;
    }
    records_.pop_front();
}

FSEventJournal::Lease FSEventJournal::retainTree(const std::string& root) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(root, error);
    if (fd_ < 0 || (std::filesystem::exists(status) && !std::filesystem::is_directory(status))) {
        NSLog("FSEventStream cannot watch %@: no folder", {root});
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    Root& state = roots_[root];
    if (state.leases++ == 0) {
        // What happened under it before now was not recorded: a stream resuming from earlier must scan
        // it. The moment takes an identifier of its own, so that the last one handed out is earlier.
        state.droppedThrough = ++lastEventId_;
        state.present = isFolder(root);
        if (state.present) addWatches(root, false);
        settle(root);
    }
    return std::make_shared<const TreeLease>(root);
}

void FSEventJournal::releaseTree(const std::string& root) {
    std::lock_guard lock(mutex_);
    auto found = roots_.find(root);
    if (found == roots_.end() || --found->second.leases > 0) return;
    roots_.erase(found);
    settle("");
}

void FSEventJournal::addWatches(const std::string& root, bool reportContents) {
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kWatchMask);
        if (wd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // gone again before we got there
            NSLog("FSEventStream cannot watch %@: %@", {folder, std::strerror(errno)});
            record(folder, kFSEventStreamEventFlagMustScanSubDirs);
            continue;
        }
        folders_[wd] = folder;
        remember(folder);
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string path = it->path().string();
            const bool isFolder = it->symlink_status(error).type() == std::filesystem::file_type::directory;
            remember(path);
            // What appeared in a new folder before its watch did: report it as created.
            if (reportContents) {
                record(path, kFSEventStreamEventFlagItemCreated | kindFlags(path));
                listed_[path] = reads_;
            }
            if (isFolder) pending.push_back(path);
        }
    }
}

void FSEventJournal::dropWatchesWithin(const std::string& folder) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (isWithinFolder(it->second, folder)) {
            ::inotify_rm_watch(fd_, it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
    forgetWithin(folder);
}

void FSEventJournal::moveWatches(const std::string& from, const std::string& to) {
    // An inotify watch follows its folder: only the names change.
    const auto renamed = [&](const std::string& path) { return to + path.substr(from.size()); };
    for (auto& [wd, folder] : folders_) {
        if (isWithinFolder(folder, from)) folder = renamed(folder);
    }
    std::vector<std::pair<std::string, ItemMetadata>> moved;
    for (const auto& [path, metadata] : metadata_) {
        if (isWithinFolder(path, from)) moved.emplace_back(renamed(path), metadata);
    }
    forgetWithin(from);
    for (auto& entry : moved) metadata_.insert(std::move(entry));
}

bool FSEventJournal::loseRootsWithin(const std::string& folder, const std::string& announced) {
    bool lost = false;
    for (auto& [root, state] : roots_) {
        if (!state.present || !isWithinFolder(root, folder)) continue;
        state.present = false;
        lost = true;
        if (root != announced)
            record(root, kFSEventStreamEventFlagItemRenamed | kFSEventStreamEventFlagItemIsDir);
    }
    return lost;
}

void FSEventJournal::settle(const std::string& announced) {
    for (auto& [root, state] : roots_) {
        for (int attempt = 0; !state.present && attempt < kSettleAttempts; ++attempt) {
            if (isFolder(root)) {
                state.present = true;
                state.waitingOn.clear();
                if (root != announced)
                    record(root, kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsDir);
                addWatches(root, true);
                break;
            }
            const std::string parent = nearestFolder(root);
            const int wd = ::inotify_add_watch(fd_, parent.c_str(), kWatchMask);
            if (wd < 0) {
                if (errno == ENOENT || errno == ENOTDIR) continue;  // gone again: look further up
                NSLog("FSEventStream cannot wait for %@: %@", {root, std::strerror(errno)});
                break;
            }
            folders_[wd] = parent;
            state.waitingOn = parent;
            // Settled unless a folder on the way appeared before the watch did.
            if (nearestFolder(root) == parent && !isFolder(root)) break;
        }
    }
    dropUnneededWatches();
}

void FSEventJournal::dropUnneededWatches() {
    const auto needed = [&](const std::string& folder) {
        for (const auto& [root, state] : roots_) {
            if (state.present ? isWithinFolder(folder, root) : state.waitingOn == folder) return true;
        }
        return false;
    };
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (needed(it->second)) {
            ++it;
        } else {
            ::inotify_rm_watch(fd_, it->first);
            it = folders_.erase(it);
        }
    }
    std::erase_if(metadata_, [&](const auto& entry) { return !withinPresentRoot(entry.first); });
}

void FSEventJournal::handleOverflow() {
    // Renames may have gone unseen: every watch is placed again under the names of today.
    const auto before = folders_;
    folders_.clear();
    for (auto& [root, state] : roots_) {
        record(root, kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped);
        state.present = isFolder(root);
        if (state.present) addWatches(root, false);
    }
    settle("");
    for (const auto& [wd, folder] : before) {
        if (!folders_.count(wd)) ::inotify_rm_watch(fd_, wd);
    }
}

void FSEventJournal::handleSelf(const RawEvent& event, const std::string& folder) {
    const auto root = roots_.find(folder);
    const bool presentRoot = root != roots_.end() && root->second.present;
    if (event.mask & IN_ATTRIB) {
        // A folder's own changes reach us from its parent's watch, except for a root's whose parent is
        // not watched.
        const std::string parent = std::filesystem::path(folder).parent_path().string();
        if (presentRoot && parent != folder && !withinPresentRoot(parent))
            record(folder, attributeFlags(folder) | kFSEventStreamEventFlagItemIsDir);
        return;
    }
    if (!(event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) return;
    bool waitedOn = false;
    for (const auto& [path, state] : roots_)
        waitedOn = waitedOn || (!state.present && state.waitingOn == folder);
    if (!presentRoot && !waitedOn) {
        if (event.mask & IN_IGNORED) folders_.erase(event.wd);
        return;
    }
    // A root or the parent a root waits at has gone: its watches name paths that are not there any more.
    if (presentRoot) {
        record(folder, ((event.mask & IN_MOVE_SELF) ? kFSEventStreamEventFlagItemRenamed
                                                    : kFSEventStreamEventFlagItemRemoved) |
                           kFSEventStreamEventFlagItemIsDir);
        root->second.present = false;
        dropWatchesWithin(folder);
    } else {
        ::inotify_rm_watch(fd_, event.wd);
        folders_.erase(event.wd);
    }
    for (auto& [path, state] : roots_) {
        if (!state.present && state.waitingOn == folder) state.waitingOn.clear();
    }
    settle("");
}

void FSEventJournal::handleFolderChange(const RawEvent& event, const std::string& path,
                                        const std::string& destination) {
    bool lost = false;
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        lost = loseRootsWithin(path, path);
        // A folder moved within the watched folders has been renamed already; one gone or moved elsewhere
        // leaves names that are not there any more.
        if (destination.empty())
            dropWatchesWithin(path);
        else if (!withinPresentRoot(destination) && !leadsToAbsentRoot(destination))
            dropWatchesWithin(destination);
    }
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && withinPresentRoot(path)) {
        bool watched = false;
        for (const auto& [wd, folder] : folders_) watched = watched || folder == path;
        if (!watched) {
            addWatches(path, (event.mask & IN_CREATE) != 0);
            // A folder brought in from elsewhere was not listed: what it holds must be looked at.
            if (event.mask & IN_MOVED_TO) record(path, kFSEventStreamEventFlagMustScanSubDirs);
        }
    }
    if (lost || leadsToAbsentRoot(path)) settle(path);
}

void FSEventJournal::handle(const RawEvent& event, const MovedTo& movedTo) {
    if (event.mask & IN_Q_OVERFLOW) {
        handleOverflow();
        return;
    }
    auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    const std::string base = folder->second;
    if (event.name.empty()) {
        handleSelf(event, base);
        return;
    }
    const std::string path = joined(base, event.name);
    // A parent watched while a root is not there sees much that concerns no one.
    if (!covered(path) && !leadsToAbsentRoot(path)) return;
    if (event.mask & IN_CREATE) {
        // The new folder's listing has reported it already.
        if (listed_.erase(path)) return;
    }
    if (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) listed_.erase(path);
    FSEventStreamEventFlags flags = 0;
    if (event.mask & IN_CREATE) flags |= kFSEventStreamEventFlagItemCreated;
    if (event.mask & IN_DELETE) flags |= kFSEventStreamEventFlagItemRemoved;
    if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= kFSEventStreamEventFlagItemRenamed;
    if (event.mask & IN_MODIFY) flags |= kFSEventStreamEventFlagItemModified;
    if (event.mask & IN_ATTRIB) flags |= attributeFlags(path);
    if (flags == 0) return;
    // The other end of a rename within the watched folders, named as it is now.
    std::string destination;
    if (event.mask & IN_MOVED_FROM) {
        auto to = movedTo.find(event.cookie);
        auto toFolder = to != movedTo.end() ? folders_.find(to->second.first) : folders_.end();
        if (toFolder != folders_.end()) destination = joined(toFolder->second, to->second.second);
    }
    if (event.mask & IN_ISDIR) {
        flags |= kFSEventStreamEventFlagItemIsDir;
    } else {
        // The old name of a renamed item is gone: its kind is that of its new name.
        flags |= kindFlags(destination.empty() ? path : destination);
    }
    record(path, flags);
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) remember(path);
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        if (!destination.empty()) {
            moveWatches(path, destination);
        } else if (!(event.mask & IN_ISDIR)) {
            forgetWithin(path);
        }
    }
    if (event.mask & IN_ISDIR) handleFolderChange(event, path, destination);
}

std::uint32_t FSEventJournal::attributeFlags(const std::string& path) {
    const auto now = ItemMetadata::read(path);
    auto before = metadata_.find(path);
    std::uint32_t flags = kFSEventStreamEventFlagItemInodeMetaMod;
    if (now && before != metadata_.end()) flags = now->changeFlagsSince(before->second);
    if (now && withinPresentRoot(path)) metadata_[path] = *now;
    return flags;
}

void FSEventJournal::remember(const std::string& path) {
    if (!withinPresentRoot(path)) return;
    if (auto metadata = ItemMetadata::read(path)) metadata_[path] = *metadata;
}

void FSEventJournal::forgetWithin(const std::string& folder) {
    for (auto it = metadata_.lower_bound(folder); it != metadata_.end() && it->first.starts_with(folder);) {
        it = isWithinFolder(it->first, folder) ? metadata_.erase(it) : std::next(it);
    }
}

void FSEventJournal::readEvents() {
    if (fd_ < 0) return;
    bool recorded = false;
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t before = lastEventId_;
        // Everything queued now, so that both ends of a rename are seen together.
        std::vector<RawEvent> events;
        MovedTo movedTo;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
                const auto* raw = reinterpret_cast<const inotify_event*>(buffer + offset);
                RawEvent event{raw->wd, raw->mask, raw->cookie,
                               raw->len ? std::string(raw->name) : std::string()};
                if (event.mask & IN_MOVED_TO) movedTo[event.cookie] = {event.wd, event.name};
                events.push_back(std::move(event));
                offset += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
            }
        }
        for (const auto& event : events) handle(event, movedTo);
        // A listed item's creation event is queued before its listing ends, so by the read after the
        // one that listed it; what is left was there before the watch.
        ++reads_;
        std::erase_if(listed_, [&](const auto& entry) { return entry.second + 1 < reads_; });
        recorded = lastEventId_ != before;
    }
    if (!recorded) return;
    std::vector<std::shared_ptr<FSEventStream>> streams;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : started_) {
            if (auto stream = weak.lock()) streams.push_back(std::move(stream));
        }
    }
    for (const auto& stream : streams) stream->scheduleDelivery();
}

FSEventJournal::Slice FSEventJournal::recordsAfter(std::uint64_t eventId,
                                                   const std::vector<std::string>& roots) const {
    std::lock_guard lock(mutex_);
    Slice slice{{}, lastEventId_, {}};
    for (const auto& entry : records_) {
        if (entry.eventId > eventId) slice.records.push_back(entry);
    }
    for (const auto& root : roots) {
        auto found = roots_.find(root);
        slice.droppedThrough.push_back(found == roots_.end() ? 0 : found->second.droppedThrough);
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
