/*
 * Plays a script against modal alerts. Presenting an alert takes the next step from the queue and
 * posts a block to the main queue; that block records the alert's look, runs the step and makes
 * sure the modal run ends. Steps pair with alerts in the order the alerts are presented, so a test
 * adds them with then() beforehand.
 */
#include "support/ScriptedAlertPresenter.h"

#include "appkit/NSAlertPresenter.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSRunLoop.h"
#include "support/KeyEvents.h"

namespace orvex::test {

namespace {

// Walks the view tree depth first, a view before its children, so the texts come in subview order.
// A null view, as for an alert without an accessory, adds nothing.
void collectFields(const std::shared_ptr<appkit::NSView>& view, std::vector<std::string>& texts) {
    if (!view) return;
    if (auto field = std::dynamic_pointer_cast<appkit::NSTextField>(view))
        texts.push_back(field->stringValue());
    for (const auto& child : view->subviews()) collectFields(child, texts);
}

}  // namespace

struct ScriptedAlertPresenter::Presenter : appkit::NSAlertPresenter {
    std::deque<Step> steps;
    std::vector<Shown> shown;

    void presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) override {
        // A default step is an empty function, which the block below takes as a sign to press
        // Escape.
        Step step;
        if (!steps.empty()) {
            step = std::move(steps.front());
            steps.pop_front();
        }
        std::weak_ptr<appkit::NSAlert> weak = alert;
        // The block holds the alert weakly, so a queued answer does not keep it alive. If the
        // alert has ended by then, nothing is recorded, though its step is used up.
        dispatch::DispatchQueue::main().async([this, weak, step] {
            auto a = weak.lock();
            if (!a || !a->isRunning()) return;
            Shown s;
            s.messageText = a->messageText();
            s.informativeText = a->informativeText();
            for (const auto& b : a->buttons()) {
                s.buttonTitles.push_back(b->title());
                s.keyEquivalents.push_back(b->keyEquivalent());
            }
            collectFields(a->accessoryView(), s.fieldTexts);
            if (auto f = std::dynamic_pointer_cast<appkit::NSTextField>(a->window()->firstResponder()))
                s.firstResponderText = f->stringValue();
            s.modal =
                foundation::NSRunLoop::mainRunLoop().currentMode() == foundation::NSRunLoop::Mode::ModalPanel;
            // Recorded before the step acts, so typing or button presses do not show in the
            // record.
            shown.push_back(s);
            if (step) {
                step(*a);
            } else {
                a->handleKeyEvent(*keyPress(appkit::kVK_Escape));
            }
            // Without this, a step that neither presses a closing button nor stops the alert would
            // leave the modal run waiting.
            if (a->isRunning()) a->stopModalWithCode(appkit::NSModalResponseAbort);
        });
    }
};

ScriptedAlertPresenter::ScriptedAlertPresenter() : presenter_(std::make_shared<Presenter>()) {
    appkit::NSAlert::setPresenter(presenter_);
}

ScriptedAlertPresenter::~ScriptedAlertPresenter() {
    appkit::NSAlert::setPresenter(nullptr);
}

void ScriptedAlertPresenter::then(Step step) {
    presenter_->steps.push_back(std::move(step));
}

const std::vector<ScriptedAlertPresenter::Shown>& ScriptedAlertPresenter::shown() const {
    return presenter_->shown;
}

ScriptedAlertPresenter::Step ScriptedAlertPresenter::press(std::size_t button) {
    return [button](appkit::NSAlert& alert) { alert.pressButtonAtIndex(button); };
}

ScriptedAlertPresenter::Step ScriptedAlertPresenter::typeAndReturn(const std::string& text) {
    return [text](appkit::NSAlert& alert) {
        if (auto field = std::dynamic_pointer_cast<appkit::NSTextField>(alert.window()->firstResponder())) {
            // The count is fixed before the first Delete shortens the text. It is in bytes, so
            // "abc" gets three presses and a two-byte character gets two.
            for (auto n = field->stringValue().size(); n > 0; --n)
                alert.handleKeyEvent(*keyPress(appkit::kVK_Delete));
        }
        // The whole text travels in one key event; an empty one sends none, which leaves the field
        // cleared before Return.
        if (!text.empty()) alert.handleKeyEvent(*keyPress(appkit::kVK_None, text));
        alert.handleKeyEvent(*keyPress(appkit::kVK_Return, "\r"));
    };
}

ScriptedAlertPresenter::Step ScriptedAlertPresenter::keys(
    std::vector<std::shared_ptr<appkit::NSEvent>> events) {
    return [events](appkit::NSAlert& alert) {
        for (const auto& e : events) alert.handleKeyEvent(*e);
    };
}

}  // namespace orvex::test
