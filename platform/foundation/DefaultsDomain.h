#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "foundation/DefaultsFile.h"
#include "foundation/Value.h"

namespace foundation {

// The values of one defaults domain in this process, shared by every reader and writer of it. A
// named domain reads its file at first use and writes back, on synchronize, only the keys this
// process changed, so values other processes stored meanwhile survive. Safe from any thread.
class DefaultsDomain {
  public:
    // A persisted domain of that name, or (nullopt) one that lives only in memory.
    explicit DefaultsDomain(std::optional<std::string> name);

    const std::optional<std::string>& name() const { return name_; }
    Value object(const std::string& key);
    // A nil value removes the key. The value must already be known storable.
    void setObject(const Value& value, const std::string& key);
    bool synchronize();

  private:
    void loadIfNeeded();  // with mutex_ held

    std::mutex mutex_;
    const std::optional<std::string> name_;
    std::optional<DefaultsFile> file_;
    bool loaded_ = false;
    Value::Dictionary values_;
    std::set<std::string> changedKeys_;
};

}  // namespace foundation
