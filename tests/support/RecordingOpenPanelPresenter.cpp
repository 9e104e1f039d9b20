/*
 * Answers open panels from a queue of prepared answers, in the order they were given. Whichever
 * comes first waits for the other: an answer goes into the queue, a panel into the waiting slot.
 * Both paths end in respond(), which picks the files and closes the panel.
 */
#include "support/RecordingOpenPanelPresenter.h"

#include "appkit/NSOpenPanel.h"
#include "appkit/NSOpenPanelPresenter.h"

namespace orvex::test {

struct RecordingOpenPanelPresenter::Presenter : appkit::NSOpenPanelPresenter {
    // nullopt: cancel.
    using Answer = std::optional<std::vector<std::string>>;

    void presentOpenPanel(const std::shared_ptr<appkit::NSOpenPanel>& panel) override {
        panels.push_back(panel);
        if (answers.empty()) {
            waiting = panel;
            return;
        }
        Answer answer = std::move(answers.front());
        // The answer leaves the queue before it is used, so a panel opened while this one ends
        // takes the next answer.
        answers.pop_front();
        respond(panel, answer);
    }

    void give(Answer answer) {
        // Moving from the shared pointer empties the slot before respond() runs, so a panel shown
        // by the completion can wait there in its turn.
        if (auto panel = std::move(waiting)) {
            waiting.reset();
            respond(panel, answer);
        } else {
            answers.push_back(std::move(answer));
        }
    }

    void respond(const std::shared_ptr<appkit::NSOpenPanel>& panel, const Answer& answer) {
        if (!answer) {
            panel->end(appkit::NSModalResponseCancel);
            return;
        }
        // A refused path does not stop the rest: with one bad path out of three, the other two are
        // still tried, one refusal is noted and the panel ends with OK.
        for (const auto& path : *answer) {
            std::string refusal;
            if (!panel->chooseFile(path, &refusal)) refusals.push_back(refusal);
        }
        panel->end(appkit::NSModalResponseOK);
    }

    std::vector<std::shared_ptr<appkit::NSOpenPanel>> panels;
    std::deque<Answer> answers;
    std::shared_ptr<appkit::NSOpenPanel> waiting;
    std::vector<std::string> refusals;
};

RecordingOpenPanelPresenter::RecordingOpenPanelPresenter() : presenter_(std::make_shared<Presenter>()) {
    appkit::NSOpenPanel::setPresenter(presenter_);
}

RecordingOpenPanelPresenter::~RecordingOpenPanelPresenter() {
    appkit::NSOpenPanel::setPresenter(nullptr);
    // A panel left open would hold its completion, and what it holds, for ever.
    if (auto panel = std::move(presenter_->waiting)) panel->end(appkit::NSModalResponseCancel);
}

void RecordingOpenPanelPresenter::choose(std::vector<std::string> paths) {
    presenter_->give(std::move(paths));
}

void RecordingOpenPanelPresenter::cancel() {
    presenter_->give(std::nullopt);
}

std::vector<std::shared_ptr<appkit::NSOpenPanel>> RecordingOpenPanelPresenter::panels() const {
    return presenter_->panels;
}

std::vector<std::string> RecordingOpenPanelPresenter::refusals() const {
    return presenter_->refusals;
}

}  // namespace orvex::test
