#pragma once

#include <memory>
#include <string>

#include "foundation/NSMapTable.h"

namespace kq {

// A small wrapper around a map table keyed by texts. Values are held strongly; assigning none to a key
// removes it. Not synchronised: one thread at a time.
template <class Value>
class MapTableStringKey {
public:
    MapTableStringKey() : mapTable(foundation::NSMapTable<Value>::strongToStrongObjectsMapTable()) {}

    // The subscript: read gives the value or none, write stores or (with none) removes.
    std::shared_ptr<Value> operator[](const std::string& key) const { return mapTable->objectForKey(key); }
    void set(const std::string& key, std::shared_ptr<Value> value) {
        mapTable->setObject(std::move(value), key);
    }

    std::string description() const { return mapTable->description(); }

    // A hook for timing the table's use while debugging; it measures nothing in release code.
    void debugMonitorPerformance() const {}

    std::shared_ptr<foundation::NSMapTable<Value>> mapTable;
};

}  // namespace kq
