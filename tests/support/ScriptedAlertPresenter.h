#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSAlert.h"

namespace orvex::test {

// Stands in for the person at alerts while it lives: each alert shown is recorded as it looked when
// the person acted, and the next step of the script acts on it from the main queue, inside the modal
// run (after work queued before the run). An alert with no step left is answered with Escape's
// button; one that its step leaves running is aborted, so no test can hang.
class ScriptedAlertPresenter {
public:
    using Step = std::function<void(appkit::NSAlert& alert)>;
    struct Shown {
        std::string messageText, informativeText;
        std::vector<std::string> buttonTitles, keyEquivalents;
        std::vector<std::string> fieldTexts;  // the accessory's text fields, as the step found them
        std::string firstResponderText;       // the first responder's text when it is a text field
        bool modal = false;                   // the run loop was in its modal mode
    };

    ScriptedAlertPresenter();
    ~ScriptedAlertPresenter();
    ScriptedAlertPresenter(const ScriptedAlertPresenter&) = delete;
    ScriptedAlertPresenter& operator=(const ScriptedAlertPresenter&) = delete;

    void then(Step step);
    // Common steps.
    static Step press(std::size_t button);
    // Replaces the first responder's text by typing, then presses Return.
    static Step typeAndReturn(const std::string& text);
    static Step keys(std::vector<std::shared_ptr<appkit::NSEvent>> events);

    const std::vector<Shown>& shown() const;

    struct Presenter;

private:
    std::shared_ptr<Presenter> presenter_;
};

}  // namespace orvex::test
