#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appkit/NSScreen.h"
#include "coregraphics/DisplayRegistry.h"

namespace orvex::test {

// An EDID base block with the given manufacturer code ("DEL"), product and serial numbers and,
// when given, a monitor-name descriptor; the checksum is right.
std::string makeEDID(const std::string& vendorCode, std::uint16_t product, std::uint32_t serial,
                     const std::optional<std::string>& monitorName);

// Installs screens and their displays for one test and puts the previous ones back.
class FakeDisplayLayout {
public:
    struct Screen {
        appkit::NSRect frame;
        std::optional<std::uint32_t> displayID;  // none: the screen's description has no number
        std::string connector;
        std::optional<std::string> edid;  // bytes; none: the output gives no EDID
        bool registered = true;           // false: the screen's number is unknown to the display registry
    };

    explicit FakeDisplayLayout(const std::vector<Screen>& screens);
    ~FakeDisplayLayout();
    const std::vector<std::shared_ptr<appkit::NSScreen>>& screens() const { return screens_; }

private:
    std::vector<std::shared_ptr<appkit::NSScreen>> screens_, previousScreens_;
    std::vector<coregraphics::DisplayRegistry::Display> previousDisplays_;
};

}  // namespace orvex::test
