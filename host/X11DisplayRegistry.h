#pragma once

#include <string>
#include <vector>

#include "X11ScreenList.h"
#include "coregraphics/DisplayRegistry.h"

class X11Connection;

// Tells the platform which display each screen shows: its output's name and the monitor's EDID (the
// RandR output property "EDID"), so screens can be found by display UUID and named.
class X11DisplayRegistry {
public:
    static std::vector<coregraphics::DisplayRegistry::Display> displays(
        X11Connection& connection, const std::vector<X11Monitor>& monitors);
    // Fills the platform's registry with them.
    static void publish(X11Connection& connection, const std::vector<X11Monitor>& monitors);
    // The display of the one screen a headless run has: no output, no EDID.
    static void publishHeadless(std::uint32_t displayNumber);
};
