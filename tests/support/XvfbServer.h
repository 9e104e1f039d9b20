#pragma once

#include <sys/types.h>

#include <string>

namespace orvex::test {

// A private X server (Xvfb) for one test: it picks a free display number itself, listens on no TCP port,
// and is stopped when the object goes.
class XvfbServer {
public:
    // `screen`: WIDTHxHEIGHTxDEPTH of its one screen.
    explicit XvfbServer(const std::string& screen = "1280x720x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return !display_.empty(); }
    // ":N", for $DISPLAY or XOpenDisplay.
    const std::string& display() const { return display_; }
    // Why it did not start.
    const std::string& error() const { return error_; }
    // Ends the server now (its clients lose their connection).
    void stop();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace orvex::test
