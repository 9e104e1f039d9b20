#pragma once

#include <memory>

#include "appkit/NSGeometry.h"

namespace screensaver {

class ScreenSaverView;

// What a plug-in module's one C entry point hands the host: a maker of its principal class.
using ViewFactory = std::shared_ptr<ScreenSaverView> (*)(appkit::NSRect frame, bool isPreview);

// The entry point's symbol. It takes the principal class name (from the bundle's Info.plist) and the
// bundle's folder, and answers the class's factory, or nothing for a class the module does not have.
inline constexpr const char* kModuleEntryPointSymbol = "ScreenSaverModulePrincipalClass";
using ModuleEntryPoint = ViewFactory (*)(const char* principalClassName, const char* bundlePath);

}  // namespace screensaver
