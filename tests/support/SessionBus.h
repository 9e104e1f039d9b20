#pragma once

#include <memory>
#include <string>

#include "support/PipedProcess.h"

namespace orvex::test {

// A private session bus for one test: its own dbus-daemon, with a configuration of ours (a socket in a
// fresh folder, no service activation, everything allowed), stopped when the test ends.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    bool started() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    // Stops the daemon now: every connection to it closes.
    void stop();

private:
    std::string folder_;
    std::string address_;
    std::unique_ptr<PipedProcess> daemon_;
};

}  // namespace orvex::test
