#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace appkit {
class NSOpenPanel;
}

namespace orvex::test {

// Stands in for the person at an open panel while it lives: each panel shown is recorded, and the
// person chooses the paths given (through the panel's own checks) and confirms, or cancels. An
// answer given before a panel is shown waits for it; a panel shown without one waits for choose().
class RecordingOpenPanelPresenter {
public:
    RecordingOpenPanelPresenter();
    ~RecordingOpenPanelPresenter();
    RecordingOpenPanelPresenter(const RecordingOpenPanelPresenter&) = delete;
    RecordingOpenPanelPresenter& operator=(const RecordingOpenPanelPresenter&) = delete;

    void choose(std::vector<std::string> paths);
    void cancel();
    std::vector<std::shared_ptr<appkit::NSOpenPanel>> panels() const;
    // Why the panels refused chosen paths, in order.
    std::vector<std::string> refusals() const;

    struct Presenter;

private:
    std::shared_ptr<Presenter> presenter_;
};

}  // namespace orvex::test
