#pragma once

#include "appkit/NSWorkspaceLauncher.h"

namespace appkit {

// The workspace's real launcher: an NSTask of the argument vector (a process group of its own, the
// default signal mask and dispositions), with standard input, output and error on /dev/null; the
// completion runs on the main run loop once the child has been reaped.
class ProcessLauncher : public NSWorkspaceLauncher {
public:
    bool launch(const std::vector<std::string>& arguments, Completion completion) override;
};

}  // namespace appkit
