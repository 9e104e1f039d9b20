#pragma once

#include <memory>
#include <string>

#include "appkit/NSWindow.h"
#include "foundation/NSObject.h"

// The configure sheet's controller.
class PreferencesWC : public foundation::NSObject {
public:
    // The controller for the named window description; nothing while the sheet is not built.
    static std::shared_ptr<PreferencesWC> initWithWindowNibName(const std::string& nibName);
    std::shared_ptr<appkit::NSWindow> window() const { return window_; }

    // True on macOS 10.14 and later: the companion application, not the music bridge, feeds the track.
    static bool isCatalinaHTTPAPIFixEnabled();

private:
    std::shared_ptr<appkit::NSWindow> window_;
};
