#pragma once

#include <memory>
#include <string>

#include "appkit/NSGeometry.h"
#include "screensaver/ScreenSaverView.h"

// Loads a screen-saver bundle's module and makes its principal class, as the platform host does.
class PluginLoader {
public:
    // Nothing, with `error` set, when the bundle, its module or its principal class is missing.
    static std::shared_ptr<screensaver::ScreenSaverView> makePrincipalView(const std::string& bundlePath,
                                                                           appkit::NSRect frame,
                                                                           bool isPreview,
                                                                           std::string& error);
};
