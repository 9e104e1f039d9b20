#include "foundation/DefaultsDomain.h"

namespace foundation {

namespace {

std::mutex writeHookMutex;
std::function<void()> writeHook;

void runWriteHook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(writeHookMutex);
        hook = writeHook;
    }
    if (hook) hook();
}

// Set while the library's objects are constructed, perhaps before this file's: made on first use.
std::mutex& writeSchedulerMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

DefaultsDomain::WriteScheduler& writeScheduler() {
    static auto* scheduler = new DefaultsDomain::WriteScheduler;
    return *scheduler;
}

}  // namespace

void DefaultsDomain::setWriteScheduler(WriteScheduler scheduler) {
    std::lock_guard lock(writeSchedulerMutex());
    writeScheduler() = std::move(scheduler);
}

void DefaultsDomain::setWriteHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(writeHookMutex);
    writeHook = std::move(hook);
}

DefaultsDomain::DefaultsDomain(std::optional<std::string> name) : name_(std::move(name)) {
    loaded_ = !name_.has_value();
}

void DefaultsDomain::loadIfNeeded() {
    if (loaded_) return;
    loaded_ = true;
    file_.emplace(*name_);
    // A file that can be neither read nor set aside reads as empty here; synchronize looks at it
    // again and refuses to replace it while that holds.
    Value contents = file_->load().toValue();
    if (const auto* dictionary = contents.dictionary()) values_ = *dictionary;
}

Value DefaultsDomain::object(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_.find(key);
    return found == values_.end() ? Value() : found->second;
}

void DefaultsDomain::setObject(const Value& value, const std::string& key) {
    bool scheduleWrite = false;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        if (value.isNil()) {
            values_.erase(key);
        } else {
            values_[key] = value;
        }
        if (!name_ || discarded_) return;
        changedKeys_.insert(key);
        scheduleWrite = !autosaveScheduled_;
        autosaveScheduled_ = true;
    }
    if (scheduleWrite) scheduleAutosave();
}

void DefaultsDomain::scheduleAutosave() {
    WriteScheduler scheduler;
    {
        std::lock_guard lock(writeSchedulerMutex());
        scheduler = writeScheduler();
    }
    if (scheduler) {
        scheduler(autosaveDelay, [self = shared_from_this()] { self->autosave(); });
        return;
    }
    std::lock_guard lock(mutex_);
    autosaveScheduled_ = false;
}

void DefaultsDomain::autosave() {
    {
        std::lock_guard lock(mutex_);
        autosaveScheduled_ = false;
    }
    writePendingChanges();
}

void DefaultsDomain::writePendingChanges() {
    // A write under way has taken its keys out of changedKeys_: wait for it before looking.
    std::lock_guard writing(writeMutex_);
    {
        std::lock_guard lock(mutex_);
        if (discarded_ || changedKeys_.empty()) return;
    }
    synchronizeWhileWriting();
}

void DefaultsDomain::discard() {
    std::lock_guard writing(writeMutex_);
    std::lock_guard lock(mutex_);
    discarded_ = true;
    changedKeys_.clear();
    values_.clear();
}

bool DefaultsDomain::synchronize() {
    std::lock_guard writing(writeMutex_);
    return synchronizeWhileWriting();
}

bool DefaultsDomain::synchronizeWhileWriting() {
    DefaultsFile::Changes changes;
    std::set<std::string> written;
    Value::Dictionary snapshot;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        if (!name_ || discarded_) return true;
        for (const auto& key : changedKeys_) {
            auto found = values_.find(key);
            if (found == values_.end()) {
                changes.emplace(key, std::nullopt);
            } else {
                // Every stored value was checked by setObject, so this conversion succeeds.
                changes.emplace(key, PropertyList::fromValue(found->second, nullptr));
            }
        }
        snapshot = values_;
        written.swap(changedKeys_);
    }
    runWriteHook();
    auto everything = [&snapshot] {
        auto tree = PropertyList::fromValue(Value(snapshot), nullptr);
        return tree ? *tree : PropertyList::emptyDictionary();
    };
    auto stored = file_->merge(changes, everything);

    std::lock_guard lock(mutex_);
    if (!stored) {
        // Still to be written, with whatever changed meanwhile.
        changedKeys_.insert(written.begin(), written.end());
        return false;
    }
    // From now on this process sees what the file holds, other processes' keys included, except for
    // the keys changed while it was written: those are still to be written.
    Value contents = stored->toValue();
    Value::Dictionary fresh = contents.dictionary() ? *contents.dictionary() : Value::Dictionary();
    for (const auto& key : changedKeys_) {
        auto found = values_.find(key);
        if (found == values_.end()) {
            fresh.erase(key);
        } else {
            fresh[key] = found->second;
        }
    }
    values_ = std::move(fresh);
    return true;
}

}  // namespace foundation
