#include "Preferences/PreferencesWC.h"
#include "foundation/NSProcessInfo.h"

bool PreferencesWC::isCatalinaHTTPAPIFixEnabled() {
    return foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 14, 0});
}
