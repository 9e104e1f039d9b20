#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FSEventStream.h"

// Watches folders through a file-system event stream on the main run loop and hands each event to a
// closure. It remembers the identifier of the last event delivered, so a monitor stopped and started
// again resumes after it. Main thread only; no lock.
class FolderContentMonitor : public std::enable_shared_from_this<FolderContentMonitor> {
public:
    struct Event {
        std::uint64_t eventId = 0;
        std::string eventPath;
        std::uint32_t eventFlags = 0;
        // "<id> - <flags> - <path>", both numbers in decimal.
        std::string description() const;
    };
    using Callback = std::function<void(const Event&)>;

    // Stores the arguments and leaves the monitor stopped: nothing is watched before start().
    static std::shared_ptr<FolderContentMonitor> init(std::vector<std::string> pathsToWatch,
                                                      std::uint64_t sinceWhen, Callback callback);
    // Does what stop() does.
    ~FolderContentMonitor();

    // Creates and starts a stream after lastEventId, with per-file events and no latency; nothing
    // when started. A folder that is not there is watched once it appears. When no stream can be made,
    // or none of the paths is a folder that can be watched, the failure is logged and the monitor stays
    // stopped.
    void start();
    // Stops, invalidates and releases the stream; nothing when stopped.
    void stop();

    Callback callback;
    std::vector<std::string> pathsToWatch;
    std::uint64_t lastEventId = 0;

private:
    FolderContentMonitor() = default;
    // The stream's callback: every event of the batch in order, then lastEventId moves to the last.
    void eventCallback(std::size_t numEvents, const foundation::Value& eventPaths,
                       const foundation::FSEventStreamEventFlags* eventFlags,
                       const foundation::FSEventStreamEventId* eventIds);

    bool started = false;
    std::shared_ptr<foundation::FSEventStream> streamRef;
    // Keeps the folders' events recorded between a stop and the next start; ends with the monitor.
    std::shared_ptr<const void> history;
};
