// The module's entry point: the host finds it by name after loading the bundle's module.
#include <cstring>

#include "View/OrvexView.h"
#include "foundation/NSBundle.h"
#include "screensaver/ScreenSaverModule.h"

namespace {

// The view is owned by a shared_ptr before initWithFrame runs on it.
std::shared_ptr<screensaver::ScreenSaverView> makeOrvexView(appkit::NSRect frame, bool isPreview) {
    return std::make_shared<OrvexView>()->initWithFrame(frame, isPreview);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) screensaver::ViewFactory ScreenSaverModulePrincipalClass(
    const char* principalClassName, const char* bundlePath) {
    // A null or different class name gives the host no factory.
    if (!principalClassName || std::strcmp(principalClassName, "OrvexView") != 0) return nullptr;
    if (auto bundle = foundation::NSBundle::bundleWithPath(bundlePath ? bundlePath : "")) {
        // Later bundleForClass lookups by these names find the plug-in's bundle, which Settings
        // needs for its domain; they are registered before the factory is handed out.
        for (const char* name :
             {"OrvexView", "Settings", "PreferencesWC", "KqiTunesManager", "InfoKit", "BuildKit"}) {
            foundation::NSBundle::registerBundleForClass(name, bundle);
        }
    }
    return &makeOrvexView;
}
