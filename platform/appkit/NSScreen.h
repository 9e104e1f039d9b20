#pragma once

#include <memory>
#include <vector>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace appkit {

// A display's screen. The host makes the screens and publishes them with setScreens().
class NSScreen : public foundation::NSObject {
public:
    // `deviceDescription`: a dictionary, with "NSScreenNumber" (number) and "NSDeviceSize".
    NSScreen(NSRect frame, foundation::Value deviceDescription);

    NSRect frame() const { return frame_; }
    foundation::Value deviceDescription() const { return deviceDescription_; }
    // The name the system shows for the screen's display: its monitor's own name (EDID), else its
    // connector's ("DP-1"), else "Display".
    std::string localizedName() const;

    static std::vector<std::shared_ptr<NSScreen>> screens();
    static void setScreens(std::vector<std::shared_ptr<NSScreen>> screens);
    // The first screen, or nullptr when there is none.
    static std::shared_ptr<NSScreen> mainScreen();

    std::string description() const override;

private:
    NSRect frame_;
    foundation::Value deviceDescription_;
};

}  // namespace appkit
