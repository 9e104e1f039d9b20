#pragma once

#include <functional>
#include <string>
#include <vector>

namespace appkit {

// Starts the desktop tools the workspace uses, from an argument vector: never through a shell, so no
// path or address can change what runs.
class NSWorkspaceLauncher {
public:
    // Runs on the main run loop with the tool's exit status (128 + the signal when it was killed).
    using Completion = std::function<void(int exitStatus)>;
    virtual ~NSWorkspaceLauncher() = default;
    // arguments[0] is the program, looked up on PATH. False when it cannot be started; the
    // completion (which may be empty) then never runs.
    virtual bool launch(const std::vector<std::string>& arguments, Completion completion) = 0;
};

}  // namespace appkit
