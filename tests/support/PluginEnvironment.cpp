/*
 * Builds the process-wide state a view needs, hands out composition paths, and checks at the end
 * that no view has leaked. The constructor sets the companion port, defaults and system version
 * before it calls the bundle's principal class function. Teardown works on weak references to the
 * views, so the list itself keeps none alive. The destructor body runs before the members go, so
 * the temporary home and the manual run loop still serve the teardown.
 */
#include "support/PluginEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Model/Settings.h"
#include "appkit/NSScreen.h"
#include "foundation/NSProcessInfo.h"
#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverModule.h"
#include "servers/CompanionServer.h"

extern "C" screensaver::ViewFactory ScreenSaverModulePrincipalClass(const char*, const char*);

namespace orvex::test {

PluginEnvironment::PluginEnvironment(const std::string& systemVersion) {
    if (!std::getenv("ORVEX_COMPANION_PORT")) {
        // The flag records that the port was set here, so the destructor removes this value but
        // leaves one that a test had set.
        setenv("ORVEX_COMPANION_PORT", std::to_string(CompanionServer::closedPort()).c_str(), 1);
        choseCompanionPort_ = true;
    }
    foundation::NSUserDefaults::resetForTesting();
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(
        *foundation::NSProcessInfo::parseVersion(systemVersion));
    ScreenSaverModulePrincipalClass("OrvexView", ORVEX_BUNDLE_DIR);
}

PluginEnvironment::~PluginEnvironment() {
    if (!tearDownViews()) ADD_FAILURE() << "a view is still held after its teardown";
    run.loop().reset();
    foundation::NSUserDefaults::resetForTesting();
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion({14, 0, 0});
    if (choseCompanionPort_) unsetenv("ORVEX_COMPANION_PORT");
}

std::shared_ptr<screensaver::ScreenSaverDefaults> PluginEnvironment::defaults() const {
    return Settings::shared().screenSaverDefaults();
}

std::string PluginEnvironment::makeComposition(const std::string& fileName,
                                               const std::string& sourcePath) const {
    auto target = std::filesystem::path(home.path()) / "Compositions" / fileName;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(sourcePath, target, std::filesystem::copy_options::overwrite_existing);
    return target.string();
}

std::string PluginEnvironment::builtInComposition(const std::string& name) {
    return std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/" + name + ".qtz";
}

std::string PluginEnvironment::fixture(const std::string& relativePath) {
    return std::string(ORVEX_FIXTURES_DIR) + "/" + relativePath;
}

bool PluginEnvironment::tearDownViews(double seconds) {
    // The locked pointer lasts only for one tearDown() call; holding it longer would make the view
    // look leaked below.
    for (const auto& weak : views_)
        if (auto view = weak.lock()) view->tearDown();
    // The environment's own window has to go before the check, since it was given a view as its
    // content.
    window.reset();
    // What the torn-down views had scheduled goes; replies still in flight end on their own.
    run.loop().reset();
    auto allGone = [this] {
        return std::all_of(views_.begin(), views_.end(), [](const auto& weak) { return weak.expired(); });
    };
    // The last holder may let go on another thread, which does not wake the loop: look in short steps.
    bool gone = allGone();
    // The sum counts steps of 0.01 s, so the default 30 s allows about 3000 looks; when the views
    // are already gone it does not wait at all.
    for (double waited = 0; !gone && waited < seconds; waited += 0.01) gone = run.waitFor(allGone, 0.01);
    // The list is emptied after a timeout too: a later call, the destructor's included, no longer
    // sees those views, so a test that calls this itself has to check the result.
    views_.clear();
    return gone;
}

void PluginEnvironment::putInWindow(const std::shared_ptr<OrvexView>& view, appkit::NSRect frame) {
    auto screen = std::make_shared<appkit::NSScreen>(
        frame, foundation::Value(foundation::Value::Dictionary{{"NSScreenNumber", 2}}));
    window = std::make_shared<appkit::NSWindow>(frame, screen);
    window->setContentView(view);
}

}  // namespace orvex::test
