/*
 * Hands each line to the installed sink or writes it to the descriptor, under one mutex that keeps
 * lines from different threads apart.
 */
#include "foundation/StandardOutput.h"

#include <unistd.h>

#include <mutex>

namespace foundation {

namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
StandardOutput::Sink& sink() {
    static StandardOutput::Sink* s = new StandardOutput::Sink();
    return *s;
}
}  // namespace

void StandardOutput::writeLine(const std::string& line) {
    std::lock_guard lock(sinkMutex());
    // The sink runs with the mutex held, so it must not call writeLine or setSink.
    if (sink()) {
        sink()(line);
        return;
    }
    std::string out = line + "\n";
    const char* p = out.data();
    std::size_t left = out.size();
    // write may accept only part of the line, so the rest is offered again.
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void StandardOutput::setSink(Sink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

}  // namespace foundation
