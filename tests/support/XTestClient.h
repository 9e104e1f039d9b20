#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace orvex::test {

// A test's own client of an X server: makes windows and monitors, and reads pixels back.
class XTestClient {
public:
    using XID = unsigned long;
    explicit XTestClient(const std::string& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    _XDisplay* display() const { return display_; }
    XID root() const;

    // A mapped top-level window, black until drawn into.
    XID createWindow(int x, int y, int width, int height);
    void destroyWindow(XID window);
    // Replaces the server's monitors with these (name, x, y, width, height); the first is primary and
    // takes the server's one output.
    struct Monitor {
        std::string name;
        int x, y, width, height;
    };
    void setMonitors(const std::vector<Monitor>& monitors);
    // The window's pixels as 0xRRGGBB, rows top to bottom.
    std::vector<std::uint32_t> capture(XID window, int& width, int& height);
    void sync();
    // Waits until the server has handled every request another client (`display`) has sent.
    static void waitForRequestsOf(_XDisplay* display);

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace orvex::test
