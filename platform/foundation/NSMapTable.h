#pragma once

#include <map>
#include <memory>
#include <string>

namespace foundation {

// A map table from text keys to objects, both held strongly (the strong-to-strong kind). V is any
// class with a description() text. Entries are kept in key order, so the description is stable.
template <class V>
class NSMapTable {
public:
    static std::shared_ptr<NSMapTable> strongToStrongObjectsMapTable() {
        return std::make_shared<NSMapTable>();
    }

    std::shared_ptr<V> objectForKey(const std::string& key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it->second;
    }
    // A null object removes the key, as a map table stores no nil.
    void setObject(std::shared_ptr<V> object, const std::string& key) {
        if (!object) {
            removeObjectForKey(key);
            return;
        }
        entries_.insert_or_assign(key, std::move(object));
    }
    void removeObjectForKey(const std::string& key) { entries_.erase(key); }
    std::size_t count() const { return entries_.size(); }

    // "NSMapTable {" then one line "[index] key -> value" per entry, then "}".
    std::string description() const {
        std::string text = "NSMapTable {\n";
        std::size_t index = 0;
        for (const auto& [key, object] : entries_) {
            text.append("[").append(std::to_string(index++)).append("] ").append(key);
            text.append(" -> ").append(object->description()).append("\n");
        }
        return text.append("}\n");
    }

private:
    std::map<std::string, std::shared_ptr<V>> entries_;
};

}  // namespace foundation
