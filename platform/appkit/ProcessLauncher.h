#pragma once

#include "appkit/NSWorkspaceLauncher.h"

namespace appkit {

// The workspace's real launcher: posix_spawn of the argument vector in a process group of its own,
// with standard input and output on /dev/null, the default signal mask and dispositions, and the
// child reaped on the main run loop.
class ProcessLauncher : public NSWorkspaceLauncher {
public:
    bool launch(const std::vector<std::string>& arguments, Completion completion) override;
};

}  // namespace appkit
