#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "foundation/DefaultsFile.h"
#include "foundation/Value.h"

namespace foundation {

// The values of one defaults domain in this process, shared by every reader and writer of it. A
// named domain reads its file at first use and writes back only the keys this process changed, so
// values other processes stored meanwhile survive: on synchronize, and on its own soon after a change
// (the changes of that time written together, on a global queue). Safe from any thread; the file is
// written without holding the values' lock, so readers and writers never wait for the disk.
class DefaultsDomain : public std::enable_shared_from_this<DefaultsDomain> {
public:
    // How long after a change the domain writes it by itself.
    static constexpr double autosaveDelay = 0.5;

    // A persisted domain of that name, or (nullopt) one that lives only in memory.
    explicit DefaultsDomain(std::optional<std::string> name);

    const std::optional<std::string>& name() const { return name_; }
    Value object(const std::string& key);
    // A nil value removes the key. The value must already be known storable. A named domain must be
    // owned by a shared_ptr: the change schedules its write.
    void setObject(const Value& value, const std::string& key);
    bool synchronize();
    // Writes what changed since the last write, if anything did, once a write under way has ended:
    // when it returns, every change made before it is in the file or its write has failed.
    void writePendingChanges();
    // Forgets the changes not yet written, as a killed process would, once a write under way is done;
    // nothing is written for this object afterwards.
    void discard();

    // Runs `write` about `delay` seconds from now, timed on the main run loop, off the main thread.
    // Dispatch hands in its global queue when the library loads; until a scheduler is set, changes
    // wait for synchronize or the exit flush.
    using WriteScheduler = std::function<void(double delay, std::function<void()> write)>;
    static void setWriteScheduler(WriteScheduler scheduler);

    // Called by each write once it has taken the changes it writes, before it goes to the file:
    // tests hold a write there. Set it while no write runs; nullptr removes it.
    static void setWriteHookForTesting(std::function<void()> hook);

private:
    void loadIfNeeded();             // with mutex_ held
    bool synchronizeWhileWriting();  // with writeMutex_ held
    void scheduleAutosave();
    void autosave();

    std::mutex writeMutex_;  // one write at a time; taken before mutex_
    std::mutex mutex_;
    const std::optional<std::string> name_;
    std::optional<DefaultsFile> file_;
    bool loaded_ = false;
    bool autosaveScheduled_ = false;
    bool discarded_ = false;
    Value::Dictionary values_;
    std::set<std::string> changedKeys_;
};

}  // namespace foundation
