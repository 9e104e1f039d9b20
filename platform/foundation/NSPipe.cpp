/*
 * Makes a pipe whose ends are close-on-exec from the start, leaving no gap for another thread's
 * exec.
 */
#include "foundation/NSPipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

std::shared_ptr<NSPipe> NSPipe::pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    return std::make_shared<NSPipe>(std::make_shared<NSFileHandle>(fds[0]),
                                    std::make_shared<NSFileHandle>(fds[1]));
}

}  // namespace foundation
