#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coregraphics/EDID.h"

namespace coregraphics {

// The displays the host found (on the X server: one per RandR output a screen shows), by display
// number. The host fills it; tests install fake layouts. Safe from any thread.
class DisplayRegistry {
public:
    struct Display {
        std::uint32_t displayID = 0;  // the number in the screen's "NSScreenNumber"
        std::string connector;        // the output's name, such as "DP-1"
        std::optional<EDID> edid;     // none when the output publishes no (readable) EDID
    };

    static void setDisplays(std::vector<Display> displays);
    static std::vector<Display> displays();
    static std::optional<Display> display(std::uint32_t displayID);
};

}  // namespace coregraphics
