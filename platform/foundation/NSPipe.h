#pragma once

#include <memory>

#include "foundation/NSFileHandle.h"
#include "foundation/NSObject.h"

namespace foundation {

// A one-way channel: what is written to its writing end can be read from its reading end. Both
// descriptors close on exec, so a child gets only the end it is handed.
class NSPipe : public NSObject {
public:
    // nullptr when no pipe can be made (errno says why).
    static std::shared_ptr<NSPipe> pipe();

    const std::shared_ptr<NSFileHandle>& fileHandleForReading() const { return reading_; }
    const std::shared_ptr<NSFileHandle>& fileHandleForWriting() const { return writing_; }

    NSPipe(std::shared_ptr<NSFileHandle> reading, std::shared_ptr<NSFileHandle> writing)
        : reading_(std::move(reading)), writing_(std::move(writing)) {}

private:
    std::shared_ptr<NSFileHandle> reading_, writing_;
};

}  // namespace foundation
