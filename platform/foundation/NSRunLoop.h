#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/Clock.h"

namespace foundation {

// The main run loop: one ordered schedule of main-thread work (main-queue blocks, delayed performs,
// timers) plus file-descriptor sources. Work with the same deadline runs in the order it was
// scheduled. Scheduling is safe from any thread; running happens on the thread that drives the loop.
class NSRunLoop {
public:
    using Block = std::function<void()>;
    using Token = std::uint64_t;
    // The default mode runs everything; the modal-panel mode of a modal run (an alert's) runs only
    // what was scheduled for the common modes (main-queue blocks) and the sources (input), so the
    // saver's own timers and delayed performs wait until it ends.
    enum class Mode { Default, ModalPanel };

    static NSRunLoop& mainRunLoop();

    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;
    double now() const;

    // Runs the block `delay` seconds from now (0: the next turn). `target` tags delayed performs so
    // they can be cancelled per object.
    Token schedule(double delay, Block block, const void* target = nullptr);
    // The same for work that runs in every mode, modal runs included.
    Token scheduleInCommonModes(double delay, Block block);
    // The next turn of the loop in any mode (dispatch_async to the main queue).
    void enqueue(Block block) { scheduleInCommonModes(0.0, std::move(block)); }
    void cancel(Token token);
    void cancelPerforms(const void* target);

    // Runs all work that is due now, including work it schedules for now. Returns how many ran.
    std::size_t runDue();
    // With a ManualClock: moves the clock forward by `seconds`, running each piece of work with the
    // clock set to its deadline.
    void advanceBy(double seconds);
    // Drives the loop with its own clock until stop() or until `seconds` have passed (negative: no limit).
    // A stop asked for while the loop was not running ends the next run after its first turn.
    void run(double seconds = -1.0);
    // Safe from any thread.
    void stop();
    // A nested run in the modal-panel mode, until finished() holds (checked after each piece of work)
    // or stop() is called: false for a stop, which stays pending so the outer run ends as well.
    bool runModal(const std::function<bool()>& finished);
    Mode currentMode() const;
    // Waits in real time, at most `timeoutSeconds`, running due work, until pred() holds. Never moves
    // the clock: tests use it for outside events such as a reply on loopback.
    bool waitUntil(const std::function<bool()>& pred, double timeoutSeconds);

    // File-descriptor sources, polled by run() and waitUntil(); the handler runs on the loop's thread.
    Token addSource(int fd, Block onReadable);
    void removeSource(Token token);

    std::size_t pendingCount() const;
    // Pending work scheduled with this target tag.
    std::size_t pendingCount(const void* target) const;
    // Drops every pending piece of work and source (between tests).
    void reset();

private:
    NSRunLoop();
    struct Entry {
        Block block;
        const void* target;
        bool commonModes = false;
    };
    Token add(double delay, Entry entry);
    bool runsInCurrentMode(const Entry& entry) const { return entry.commonModes || modalDepth_ == 0; }
    using Key = std::pair<double, std::uint64_t>;
    // Takes the first piece of work due at `now` that was scheduled before sequence number `before`.
    bool takeDue(double now, Block& out, std::uint64_t before = UINT64_MAX);
    // Runs the work due now that was scheduled before the turn began; what it schedules waits.
    std::size_t runTurn();
    // The one loop of runDue, runTurn and runModal: work scheduled before `before`, until `finished`.
    std::size_t runTaken(std::uint64_t before, const std::function<bool()>& finished);
    double nextDeadline() const;  // infinity when nothing is scheduled
    void pollSources(double timeoutSeconds);
    void wake();
    // Work added by the thread that polls the loop needs no wake-up: that thread looks at the schedule
    // before it next waits. Others must wake it.
    void wakeUnlessPolling();

    mutable std::mutex mutex_;
    std::shared_ptr<Clock> clock_;
    std::map<Key, Entry> schedule_;
    std::unordered_map<Token, Key> keys_;
    std::uint64_t nextSequence_ = 1;
    std::map<Token, std::pair<int, Block>> sources_;
    int wakeFd_ = -1;
    std::atomic<std::thread::id> pollingThread_{};
    bool stopRequested_ = false;
    int modalDepth_ = 0;
};

}  // namespace foundation
