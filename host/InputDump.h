#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quartz/QCView.h"
#include "screensaver/ScreenSaverView.h"

// The host's report of what the composition was given: {"composition": path or null, "inputs": {...}},
// images as {"width", "height", "sha256"} of their RGBA pixels; on real screens also "NSScreenNumber",
// the display number of the view's screen.
class InputDump {
public:
    static std::shared_ptr<quartz::QCView> findCompositionView(const std::shared_ptr<appkit::NSView>& root);
    static std::string json(const std::shared_ptr<quartz::QCView>& composition,
                            const foundation::Value& screenNumber = foundation::Value());
    static bool write(const std::string& path, const std::string& text);
};
