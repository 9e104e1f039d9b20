/*
 * Goes from a bundle's path to a live view: the info dictionary names the principal class, the
 * shared library's entry point turns that name into a factory, and the factory makes the view. A
 * step that fails sets its own error text and ends the chain with null.
 */
#include "PluginLoader.h"

#include <dlfcn.h>

#include "foundation/NSBundle.h"
#include "screensaver/ScreenSaverModule.h"

std::shared_ptr<screensaver::ScreenSaverView> PluginLoader::makePrincipalView(const std::string& bundlePath,
                                                                              appkit::NSRect frame,
                                                                              bool isPreview,
                                                                              std::string& error) {
    auto bundle = foundation::NSBundle::bundleWithPath(bundlePath);
    if (!bundle) {
        error = "no bundle at " + bundlePath;
        return nullptr;
    }
    auto principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass").string();
    if (!principal) {
        error = "the bundle names no NSPrincipalClass";
        return nullptr;
    }
    const std::string modulePath = bundlePath + "/Contents/Linux/liborvex.so";
    // Never closed: the module's code runs until the process ends.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's functions while loading, so an undefined one is reported here
    // and not at its first call.
    if (!module) {
        error = std::string("cannot load the module: ") + dlerror();
        return nullptr;
    }
    // The cast checks nothing: the module must define the symbol with exactly the ModuleEntryPoint
    // signature.
    auto entry =
        reinterpret_cast<screensaver::ModuleEntryPoint>(dlsym(module, screensaver::kModuleEntryPointSymbol));
    if (!entry) {
        error = "the module has no entry point";
        return nullptr;
    }
    screensaver::ViewFactory factory = entry(principal->c_str(), bundle->bundlePath().c_str());
    if (!factory) {
        error = "the module has no class " + *principal;
        return nullptr;
    }
    auto view = factory(frame, isPreview);
    if (!view) error = "the principal class did not initialise";
    return view;
}
