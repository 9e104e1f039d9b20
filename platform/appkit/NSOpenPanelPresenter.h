#pragma once

#include <memory>

namespace appkit {

class NSOpenPanel;

// Shows open panels to a person: the host's presentation, or a stand-in in tests. The presenter
// lets the person choose through NSOpenPanel::chooseFile and ends the panel with NSOpenPanel::end.
class NSOpenPanelPresenter {
public:
    virtual ~NSOpenPanelPresenter() = default;
    virtual void presentOpenPanel(const std::shared_ptr<NSOpenPanel>& panel) = 0;
};

}  // namespace appkit
