#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ItemMetadata.h"

namespace foundation {

class FSEventStream;

// One file-system event as the journal recorded it.
struct FSEventRecord {
    std::uint64_t eventId;
    std::string path;
    std::uint32_t flags;
};

// The process's record of file-system events, over one inotify instance: every folder of every tree
// someone keeps carries a watch, new subfolders get theirs as they appear, and each event gets the next
// process-wide identifier. A tree stays watched, and its events recorded, while a lease on it lives, so
// a later stream resumes where an earlier one stopped; the last lease's end releases its watches. A tree
// that is not there (yet, or any more) is waited for at its nearest existing parent. The journal keeps
// the latest `capacity` records; a queue overflow or a trimmed record is reported as a must-scan event
// for the roots concerned, never lost silently.
class FSEventJournal {
public:
    static constexpr std::size_t capacity = 4096;
    using Lease = std::shared_ptr<const void>;

    static FSEventJournal& shared();
    // Absolute, with links and dots resolved, no trailing "/": the form of roots and event paths.
    static std::string normalPath(const std::string& path);

    // The inotify descriptor run loops wait on; -1 when inotify is not available.
    int fileDescriptor() const { return fd_; }
    // Keeps the tree (a normal path) watched while the lease lives. Nullptr, logged, when `root` is
    // something other than a folder or inotify is not available.
    Lease retainTree(const std::string& root);
    // Reads what inotify has queued into the journal, then asks every started stream to deliver.
    void readEvents();
    std::uint64_t lastEventId() const;

    struct Slice {
        std::vector<FSEventRecord> records;  // after the asked-for identifier, in order
        std::uint64_t lastEventId;           // the journal's last identifier when the slice was taken
        // For each asked-for root, the last identifier through which its records may be missing
        // (trimmed, or from before anyone kept the tree): a scan is due when it is past the asked one.
        std::vector<std::uint64_t> droppedThrough;
    };
    Slice recordsAfter(std::uint64_t eventId, const std::vector<std::string>& roots) const;

    void addStartedStream(const std::shared_ptr<FSEventStream>& stream);
    void removeStartedStream(const FSEventStream* stream);

private:
    FSEventJournal();
    struct RawEvent {
        int wd;
        std::uint32_t mask;
        std::uint32_t cookie;
        std::string name;
    };
    struct Root {
        std::size_t leases = 0;
        bool present = false;   // its folder is watched; when not, `waitingOn` is
        std::string waitingOn;  // the nearest existing parent while the folder is not there
        std::uint64_t droppedThrough = 0;
    };
    // The destination of a rename, by cookie: the folder's watch and the new name.
    using MovedTo = std::map<std::uint32_t, std::pair<int, std::string>>;

    struct TreeLease;
    void releaseTree(const std::string& root);
    // All below: call with the mutex held.
    bool covered(const std::string& path) const;
    bool withinPresentRoot(const std::string& path) const;
    bool leadsToAbsentRoot(const std::string& path) const;
    void record(const std::string& path, std::uint32_t flags);
    void addWatches(const std::string& root, bool reportContents);
    void dropWatchesWithin(const std::string& folder);
    void moveWatches(const std::string& from, const std::string& to);
    bool loseRootsWithin(const std::string& folder, const std::string& announced);
    // Watches absent roots that appeared (reporting them, unless `announced`, and their contents) or the
    // nearest parents of those still absent, and releases watches no root needs.
    void settle(const std::string& announced);
    void dropUnneededWatches();
    void handle(const RawEvent& event, const MovedTo& movedTo);
    void handleSelf(const RawEvent& event, const std::string& folder);
    void handleFolderChange(const RawEvent& event, const std::string& path, const std::string& destination);
    void handleOverflow();
    std::uint32_t attributeFlags(const std::string& path);
    void remember(const std::string& path);
    void forgetWithin(const std::string& folder);

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder path
    std::map<std::string, Root> roots_;
    std::deque<FSEventRecord> records_;
    std::uint64_t lastEventId_ = 0;
    std::vector<std::weak_ptr<FSEventStream>> started_;
    // Items a new folder's listing reported, by the read in which it was listed: inotify's creation
    // event for one of them, queued between the folder's watch and its listing, says nothing new.
    std::map<std::string, std::uint64_t> listed_;
    std::uint64_t reads_ = 0;
    // What each watched item's attributes were, to tell owner and extended-attribute changes apart.
    std::map<std::string, ItemMetadata> metadata_;
};

}  // namespace foundation
