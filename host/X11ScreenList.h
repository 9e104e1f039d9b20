#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class X11Connection;

// One screen of the X server: a RandR monitor (an output, or a monitor the user defined), in root
// window coordinates (origin top left).
struct X11Monitor {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
    std::uint32_t displayNumber = 0;  // stable per output name; never 0 (0 means "no display number")
    unsigned long output = 0;         // the RandR output that shows it (the first of a monitor's); 0: none
};

// The screens of the connection's default X screen: its RandR monitors, or when the server has no
// monitors, its outputs that show something, or the whole root window. The primary one comes first,
// the others in the server's order.
class X11ScreenList {
public:
    static std::vector<X11Monitor> monitors(X11Connection& connection);

    // The display number an output keeps across runs: a 32-bit hash of its name, never 0.
    static std::uint32_t displayNumberForName(std::string_view name);
    // Puts the primary first and numbers every monitor; two names with the same hash get distinct
    // numbers (the later one takes the next free number).
    static void arrange(std::vector<X11Monitor>& monitors);
    // The monitor that holds the point (root coordinates), else the first one; nullptr when empty.
    static const X11Monitor* monitorAt(const std::vector<X11Monitor>& monitors, int x, int y);
};
