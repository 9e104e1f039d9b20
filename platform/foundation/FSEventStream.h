#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSRunLoop.h"
#include "foundation/Value.h"

namespace foundation {

using FSEventStreamEventId = std::uint64_t;
using FSEventStreamEventFlags = std::uint32_t;
using FSEventStreamCreateFlags = std::uint32_t;

inline constexpr FSEventStreamEventId kFSEventStreamEventIdSinceNow = 0xFFFFFFFFFFFFFFFFull;

inline constexpr FSEventStreamCreateFlags kFSEventStreamCreateFlagNone = 0x0;
inline constexpr FSEventStreamCreateFlags kFSEventStreamCreateFlagUseCFTypes = 0x1;
inline constexpr FSEventStreamCreateFlags kFSEventStreamCreateFlagFileEvents = 0x10;

inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagNone = 0x0;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagMustScanSubDirs = 0x1;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagUserDropped = 0x2;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagKernelDropped = 0x4;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemCreated = 0x100;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemRemoved = 0x200;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemInodeMetaMod = 0x400;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemRenamed = 0x800;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemModified = 0x1000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemChangeOwner = 0x4000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemXattrMod = 0x8000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsFile = 0x10000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsDir = 0x20000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsSymlink = 0x40000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsHardlink = 0x100000;

// A stream of file-system events under a list of folders, delivered in batches on the run loop it is
// scheduled on. Events come from the process's journal (FSEventJournal): a stream starting after a real
// event identifier first gets the events recorded after it. The paths of a batch always come as an
// array of texts. Without kFSEventStreamCreateFlagFileEvents each event names its folder (with a
// trailing "/") and carries no item flags.
class FSEventStream : public std::enable_shared_from_this<FSEventStream> {
public:
    using Callback =
        std::function<void(FSEventStream& stream, std::size_t numEvents, const Value& eventPaths,
                           const FSEventStreamEventFlags* eventFlags, const FSEventStreamEventId* eventIds)>;

    // Nullptr, logged, for an empty list of paths.
    static std::shared_ptr<FSEventStream> create(Callback callback,
                                                 const std::vector<std::string>& pathsToWatch,
                                                 FSEventStreamEventId sinceWhen, double latency,
                                                 FSEventStreamCreateFlags flags);
    ~FSEventStream();

    void scheduleWithRunLoop(NSRunLoop& runLoop);
    // Watches the folders and starts delivering; false when not scheduled, invalidated, or when no
    // path could be watched. A path that is something other than a folder is logged and left out; a
    // folder that is not there is watched from the moment it appears, its contents reported as created.
    bool start();
    // Stops delivering; a later start() goes on after the last event delivered, the folders still watched.
    void stop();
    // Stops and unschedules for good, and lets the folders go.
    void invalidate();

    FSEventStreamEventId latestEventId() const { return cursor_; }
    static FSEventStreamEventId currentEventId();
    // Keeps the events under the started stream's folders recorded while the result lives, after the
    // stream is gone, so that a stream made later replays them. (The platform keeps its history on
    // disk; ours lives in the process and covers only the folders someone watches or keeps.)
    std::shared_ptr<const void> keepHistory() const { return leases_; }

    // Called by the journal when it has recorded something new.
    void scheduleDelivery();

private:
    FSEventStream() = default;
    void deliverPending();
    bool covers(const std::string& path) const;

    Callback callback_;
    std::vector<std::string> roots_;
    std::shared_ptr<const std::vector<std::shared_ptr<const void>>> leases_;  // from start to invalidate
    FSEventStreamEventId cursor_ = 0;
    double latency_ = 0;
    FSEventStreamCreateFlags flags_ = 0;
    NSRunLoop* runLoop_ = nullptr;
    NSRunLoop::Token source_ = 0;
    bool started_ = false;
    bool invalidated_ = false;
    bool deliveryPending_ = false;
};

}  // namespace foundation
