#include "foundation/DefaultsDomain.h"

namespace foundation {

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
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (value.isNil()) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
    if (name_) changedKeys_.insert(key);
}

bool DefaultsDomain::synchronize() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (!name_) return true;
    DefaultsFile::Changes changes;
    for (const auto& key : changedKeys_) {
        auto found = values_.find(key);
        if (found == values_.end()) {
            changes.emplace(key, std::nullopt);
        } else {
            // Every stored value was checked by setObject, so this conversion succeeds.
            changes.emplace(key, PropertyList::fromValue(found->second, nullptr));
        }
    }
    auto everything = [this] {
        auto tree = PropertyList::fromValue(Value(values_), nullptr);
        return tree ? *tree : PropertyList::emptyDictionary();
    };
    auto stored = file_->merge(changes, everything);
    if (!stored) return false;
    // From now on this process sees what the file holds, other processes' keys included.
    Value contents = stored->toValue();
    values_ = contents.dictionary() ? *contents.dictionary() : Value::Dictionary();
    changedKeys_.clear();
    return true;
}

}  // namespace foundation
