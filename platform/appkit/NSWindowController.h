#pragma once

#include <memory>
#include <string>

#include "appkit/NSResponder.h"

namespace foundation {
class NSBundle;
}

namespace appkit {

class NSWindow;

// Owns a window loaded from a nib. The nib is loaded when the window is first asked for; the
// controller is its "File's Owner" and becomes the last responder of the window's controls.
class NSWindowController : public NSResponder {
public:
    NSWindowController();
    ~NSWindowController() override;

    // A controller for the named nib (initWithWindowNibName:), not loaded yet.
    static std::shared_ptr<NSWindowController> initWithWindowNibName(const std::string& windowNibName);
    const std::string& windowNibName() const { return windowNibName_; }
    void setWindowNibName(std::string name) { windowNibName_ = std::move(name); }

    // The window, loading the nib on the first call and then sending windowDidLoad; nullptr when
    // the nib cannot be loaded (logged once).
    std::shared_ptr<NSWindow> window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    void setWindow(std::shared_ptr<NSWindow> window);

    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}
    // Loads the nib from the bundle of className(), then from the main bundle.
    virtual void loadWindow();
    // The name of the controller's class, which locates the bundle holding its nib.
    virtual std::string className() const { return "NSWindowController"; }

    // The outlet "window".
    bool setValue(const foundation::Value& value, const std::string& key) override;

private:
    std::shared_ptr<foundation::NSBundle> nibBundle() const;
    void becomeLastResponderOfControls();

    std::string windowNibName_;
    std::shared_ptr<NSWindow> window_;
    bool triedLoading_ = false;
};

}  // namespace appkit
