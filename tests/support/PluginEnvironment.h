#pragma once

#include <memory>
#include <string>
#include <vector>

#include "View/OrvexView.h"
#include "appkit/NSWindow.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

namespace orvex::test {

// A fresh home, a manual clock, captured logs and the built bundle registered for the plug-in's
// classes: what a view needs to start as it does in the host.
class PluginEnvironment {
public:
    explicit PluginEnvironment(const std::string& systemVersion = "14.0");
    ~PluginEnvironment();

    std::shared_ptr<screensaver::ScreenSaverDefaults> defaults() const;
    // A readable composition file in the home folder (a copy of a fixture, or of a built-in one).
    std::string makeComposition(const std::string& fileName, const std::string& sourcePath) const;
    static std::string builtInComposition(const std::string& name);
    static std::string fixture(const std::string& relativePath);

    // A view made as the host makes it; `inWindow` also puts it into a window on a numbered screen.
    template <class View = OrvexView>
    std::shared_ptr<View> makeView(appkit::NSRect frame = appkit::NSMakeRect(0, 0, 640, 480),
                                   bool inWindow = false) {
        auto view = std::make_shared<View>();
        views_.push_back(view);
        if (!view->initWithFrame(frame, false)) return nullptr;
        if (inWindow) putInWindow(view, frame);
        return view;
    }
    void putInWindow(const std::shared_ptr<OrvexView>& view, appkit::NSRect frame);
    // Tears down every view made here and waits (bounded, in real time) until the work still in flight
    // has let go of them; true when none is left alive. The environment does it when it goes, and fails
    // the test when a view outlives it.
    bool tearDownViews(double seconds = 30.0);

    TemporaryHome home;
    ManualRunLoop run;
    LogCapture logs;
    std::shared_ptr<appkit::NSWindow> window;

private:
    std::vector<std::weak_ptr<OrvexView>> views_;
    // Views poll the companion from their first moment: unless a test names a port, they poll a closed
    // one, so no test reaches a companion that happens to run on this machine.
    bool choseCompanionPort_ = false;
};

}  // namespace orvex::test
