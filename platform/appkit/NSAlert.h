#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSAlertPresenter;
class NSButton;
class NSEvent;
class NSView;
class NSWindow;

// The responses of an alert's buttons, in the order they were added.
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

// A modal alert: a message, an informative text, buttons and an optional accessory view below the
// texts. The first button answers Return; a button titled "Cancel" answers Escape. An alert run
// without buttons shows one "OK" button. Main thread only.
class NSAlert : public foundation::NSObject {
public:
    NSAlert();
    ~NSAlert() override;

    const std::string& messageText() const { return messageText_; }
    void setMessageText(std::string text) { messageText_ = std::move(text); }
    const std::string& informativeText() const { return informativeText_; }
    void setInformativeText(std::string text) { informativeText_ = std::move(text); }

    std::shared_ptr<NSButton> addButtonWithTitle(const std::string& title);
    const std::vector<std::shared_ptr<NSButton>>& buttons() const { return buttons_; }

    std::shared_ptr<NSView> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<NSView> view);
    // The alert's window: its content view holds the accessory view, so keys reach its controls.
    std::shared_ptr<NSWindow> window() const { return window_; }

    // Shows the alert through the presenter and runs the main run loop in its modal mode until a
    // button ends it: NSAlertFirstButtonReturn for the first button, the next number for each further
    // one. Without a presenter, or when the run loop is stopped meanwhile, NSModalResponseAbort (the
    // first logged). The alert must be owned by a shared_ptr.
    NSModalResponse runModal();
    bool isRunning() const { return running_; }

    // The presenter's side. Ends the running alert as a click on that button would; false when there
    // is no such button or the alert is not running.
    bool pressButtonAtIndex(std::size_t index);
    // A key of the person: Return and Escape press the button with that key equivalent, Tab and
    // Shift-Tab move between the accessory's controls, other keys go to the window's first responder.
    void handleKeyEvent(const NSEvent& event);
    // Ends the running alert with any response (the presenter's window was closed, for instance).
    void stopModalWithCode(NSModalResponse response);

    // The process's presenter; nullptr removes it.
    static void setPresenter(std::shared_ptr<NSAlertPresenter> presenter);
    static std::shared_ptr<NSAlertPresenter> presenter();

    std::string description() const override;

private:
    void layOut();

    std::string messageText_;
    std::string informativeText_;
    std::vector<std::shared_ptr<NSButton>> buttons_;
    std::shared_ptr<NSView> accessoryView_;
    std::shared_ptr<NSWindow> window_;
    bool running_ = false;
    NSModalResponse response_ = NSModalResponseAbort;
};

}  // namespace appkit
