#pragma once

#include <memory>
#include <string>

#include "foundation/NSUserDefaults.h"

namespace screensaver {

// The defaults domain of a screen-saver module, persisted like any named domain.
class ScreenSaverDefaults : public foundation::NSUserDefaults {
public:
    // The plain initialiser: the application's own domain, the one the standard user defaults use,
    // persisted and shared like any named domain.
    ScreenSaverDefaults();
    // One domain per module name per process, shared by every caller: the same object for the same
    // name. nullptr for an empty name.
    static std::shared_ptr<ScreenSaverDefaults> defaultsForModuleWithName(const std::string& moduleName);

protected:
    explicit ScreenSaverDefaults(std::string moduleName);
};

}  // namespace screensaver
