#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/DescriptorMonitor.h"
#include "foundation/NSObject.h"

namespace foundation {

// An open file descriptor: reading, writing and a readability handler. The handle owns its
// descriptor and closes it when it goes (or on closeFile).
class NSFileHandle : public NSObject {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ReadabilityHandler = std::function<void(NSFileHandle& handle)>;

    explicit NSFileHandle(int fileDescriptor) : fd_(fileDescriptor) {}
    ~NSFileHandle() override;
    // /dev/null for reading and writing; nullptr when it cannot be opened.
    static std::shared_ptr<NSFileHandle> fileHandleWithNullDevice();

    int fileDescriptor() const { return fd_; }
    // What can be read now, waiting until there is something; empty at the end of the file.
    Bytes availableData();
    // Everything up to the end of the file.
    Bytes readDataToEndOfFile();
    // What can be read without waiting at all (a writer that keeps the file open cannot hold it up).
    Bytes readDataAvailableNow();
    // All of the data, or false when it cannot be written.
    bool writeData(const Bytes& data);
    void closeFile();

    // Runs the handler on the platform's descriptor queue each time data (or the end of the file) can
    // be read; the handler reads it with availableData(). It stops by itself once a read has met the
    // end of the file. An empty handler stops it; off that queue this waits for a running call to end.
    void setReadabilityHandler(ReadabilityHandler handler);

private:
    int fd_;
    std::atomic<bool> atEnd_{false};
    std::mutex handlerMutex_;
    DescriptorMonitor::Token watch_ = 0;
};

}  // namespace foundation
