#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

class FSEventStream;

// One file-system event as the journal recorded it.
struct FSEventRecord {
    std::uint64_t eventId;
    std::string path;
    std::uint32_t flags;
};

// The process's record of file-system events, over one inotify instance: every folder of every tree a
// stream has watched carries a watch, new subfolders get theirs as they appear, and each event gets the
// next process-wide identifier. Watches stay after a stream ends, so a later stream resumes where an
// earlier one stopped; a watch ends with its folder. The journal keeps the latest `capacity` records;
// a queue overflow or a trimmed journal is reported as a must-scan event for the roots concerned, never
// lost silently.
class FSEventJournal {
public:
    static constexpr std::size_t capacity = 4096;

    static FSEventJournal& shared();

    // The inotify descriptor run loops wait on; -1 when inotify is not available.
    int fileDescriptor() const { return fd_; }
    // Watches every folder of the tree. False, logged, when `root` is no folder or cannot be watched.
    bool watchTree(const std::string& root);
    // Reads what inotify has queued into the journal, then asks every started stream to deliver.
    void readEvents();
    std::uint64_t lastEventId() const;

    struct Slice {
        std::vector<FSEventRecord> records;  // after the asked-for identifier, in order
        std::uint64_t lastEventId;           // the journal's last identifier when the slice was taken
        std::uint64_t droppedThrough;        // > the asked-for identifier when records after it were trimmed
    };
    Slice recordsAfter(std::uint64_t eventId) const;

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
    // Call with the mutex held.
    void record(const std::string& path, std::uint32_t flags);
    void addWatches(const std::string& root, bool reportContents);
    void removeWatchesUnder(const std::string& folder);
    void handle(const RawEvent& event, const std::map<std::uint32_t, std::string>& movedTo);
    void handleOverflow();

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder path
    std::vector<std::string> roots_;
    std::deque<FSEventRecord> records_;
    std::uint64_t lastEventId_ = 0;
    std::uint64_t droppedThrough_ = 0;
    std::vector<std::weak_ptr<FSEventStream>> started_;
};

}  // namespace foundation
