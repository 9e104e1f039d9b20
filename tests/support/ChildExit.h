#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>

namespace orvex::test {

// Waits at most `seconds` for the child to end, and kills it when it does not. The exit status (128 +
// the signal for a child a signal ended), or nothing when it was killed; `pid` is -1 afterwards. The
// child's resource usage goes to `usage` when given.
std::optional<int> waitForChildExit(pid_t& pid, double seconds, rusage* usage = nullptr);

}  // namespace orvex::test
