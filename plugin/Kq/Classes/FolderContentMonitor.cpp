/*
 * Runs one file-system event stream at a time and passes its events to the stored callback.
 * start() builds the stream from pathsToWatch and lastEventId; batches then arrive in
 * eventCallback, which moves lastEventId on so that the next start() continues from there. Between
 * calls, streamRef holds a stream exactly while started is true.
 */
#include "Kq/Classes/FolderContentMonitor.h"

#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"

std::string FolderContentMonitor::Event::description() const {
    return std::to_string(eventId) + " - " + std::to_string(eventFlags) + " - " + eventPath;
}

std::shared_ptr<FolderContentMonitor> FolderContentMonitor::init(std::vector<std::string> pathsToWatch,
                                                                 std::uint64_t sinceWhen, Callback callback) {
    // The constructor is private, which rules out std::make_shared. The shared_ptr is needed
    // because start() calls weak_from_this().
    auto monitor = std::shared_ptr<FolderContentMonitor>(new FolderContentMonitor());
    monitor->callback = std::move(callback);
    monitor->pathsToWatch = std::move(pathsToWatch);
    monitor->lastEventId = sinceWhen;
    return monitor;
}

FolderContentMonitor::~FolderContentMonitor() {
    stop();
}

void FolderContentMonitor::start() {
    if (started) return;
    // The stream's context holds the monitor without retaining it; each batch holds it while it runs.
    std::weak_ptr<FolderContentMonitor> context = weak_from_this();
    auto stream = foundation::FSEventStream::create(
        [context](foundation::FSEventStream&, std::size_t numEvents, const foundation::Value& eventPaths,
                  const foundation::FSEventStreamEventFlags* eventFlags,
                  const foundation::FSEventStreamEventId* eventIds) {
            // A batch that arrives once the monitor is gone finds nothing to lock and is dropped.
            if (auto monitor = context.lock())
                monitor->eventCallback(numEvents, eventPaths, eventFlags, eventIds);
        },
        pathsToWatch, lastEventId, 0.0,
        foundation::kFSEventStreamCreateFlagUseCFTypes | foundation::kFSEventStreamCreateFlagFileEvents);
    if (!stream) {
        foundation::NSLog("FolderContentMonitor could not create an event stream");
        return;
    }
    // The stream must be on a run loop before it is started.
    stream->scheduleWithRunLoop(foundation::NSRunLoop::mainRunLoop());
    if (!stream->start()) {
        foundation::NSLog("FolderContentMonitor cannot watch any of its paths");
        // The stream is already scheduled, so it is invalidated before being let go. No member has
        // changed yet, and start() can be tried again.
        stream->invalidate();
        return;
    }
    // While the monitor lives its folders' events are kept, so that a start after a stop resumes.
    history = stream->keepHistory();
    streamRef = std::move(stream);
    started = true;
}

void FolderContentMonitor::stop() {
    if (!started) return;
    // The stream is stopped, then invalidated, then released. history is left alone, since it has
    // to outlast the pause.
    streamRef->stop();
    streamRef->invalidate();
    streamRef.reset();
    started = false;
}

void FolderContentMonitor::eventCallback(std::size_t numEvents, const foundation::Value& eventPaths,
                                         const foundation::FSEventStreamEventFlags* eventFlags,
                                         const foundation::FSEventStreamEventId* eventIds) {
    const auto* paths = eventPaths.array();
    if (!paths || paths->size() < numEvents) return;
    // All paths are checked before the first event is delivered, so a malformed batch is dropped
    // whole and lastEventId stays where it was.
    for (std::size_t i = 0; i < numEvents; ++i) {
        const auto path = (*paths)[i].string();
        if (!path) return;
    }
    for (std::size_t i = 0; i < numEvents; ++i) {
        if (callback) callback(Event{eventIds[i], *(*paths)[i].string(), eventFlags[i]});
    }
    // Without a callback the identifier still moves on. The check keeps an empty batch from
    // reading before the start of eventIds.
    if (numEvents > 0) lastEventId = eventIds[numEvents - 1];
}
