#include "foundation/NSFileHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "foundation/FileDescriptor.h"

namespace foundation {

namespace {
constexpr std::size_t kChunk = 64 * 1024;

// One read into the end of the buffer: its byte count, 0 at the end, -1 when nothing can be read.
ssize_t readInto(int fd, NSFileHandle::Bytes& buffer) {
    const std::size_t size = buffer.size();
    buffer.resize(size + kChunk);
    ssize_t n;
    do {
        n = ::read(fd, buffer.data() + size, kChunk);
    } while (n < 0 && errno == EINTR);
    buffer.resize(size + static_cast<std::size_t>(n > 0 ? n : 0));
    return n;
}
}  // namespace

NSFileHandle::~NSFileHandle() {
    setReadabilityHandler(nullptr);
    closeFile();
}

std::shared_ptr<NSFileHandle> NSFileHandle::fileHandleWithNullDevice() {
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_shared<NSFileHandle>(fd);
}

NSFileHandle::Bytes NSFileHandle::availableData() {
    Bytes data;
    if (fd_ < 0) return data;
    if (readInto(fd_, data) == 0) atEnd_ = true;
    return data;
}

NSFileHandle::Bytes NSFileHandle::readDataToEndOfFile() {
    Bytes data;
    while (fd_ >= 0 && readInto(fd_, data) > 0) {
    }
    atEnd_ = true;
    return data;
}

NSFileHandle::Bytes NSFileHandle::readDataAvailableNow() {
    Bytes data;
    while (fd_ >= 0) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP))) break;
        ssize_t n = readInto(fd_, data);
        if (n == 0) atEnd_ = true;
        if (n <= 0) break;
    }
    return data;
}

bool NSFileHandle::writeData(const Bytes& data) {
    if (fd_ < 0) return data.empty();
    return writeAll(fd_, data.data(), data.size());
}

void NSFileHandle::closeFile() {
    setReadabilityHandler(nullptr);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void NSFileHandle::setReadabilityHandler(ReadabilityHandler handler) {
    // Not waited for under the lock: a running handler may itself close the handle.
    DescriptorMonitor::Token previous = 0;
    {
        std::lock_guard lock(handlerMutex_);
        std::swap(previous, watch_);
    }
    if (previous) DescriptorMonitor::shared().unwatch(previous);
    if (!handler || fd_ < 0) return;
    // The handler holds the handle only weakly: dropping the handle stops it (its destructor waits
    // for a running call, so the handle outlives every call).
    std::weak_ptr<NSObject> weak = NSObject::weak_from_this();
    NSFileHandle* self = this;
    auto token = std::make_shared<std::atomic<DescriptorMonitor::Token>>(0);
    auto run = [weak, self, token, handler = std::move(handler)](bool hungUp) {
        auto strong = weak.lock();
        NSFileHandle& handle = strong ? static_cast<NSFileHandle&>(*strong) : *self;
        handler(handle);
        if (handle.atEnd_ || hungUp) DescriptorMonitor::shared().unwatch(token->load());
    };
    const DescriptorMonitor::Token watching = DescriptorMonitor::shared().watch(fd_, std::move(run));
    token->store(watching);
    std::lock_guard lock(handlerMutex_);
    watch_ = watching;
}

}  // namespace foundation
