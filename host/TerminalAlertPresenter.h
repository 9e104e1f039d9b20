#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "TerminalKeyDecoder.h"
#include "appkit/NSAlertPresenter.h"
#include "foundation/NSRunLoop.h"

namespace appkit {
class NSControl;
}

// Shows alerts on a terminal, as the configure sheet is shown: the message, the informative text,
// the accessory's fields and pop-up buttons, and the buttons, redrawn after every key. Keys go to the
// alert (Return: the default button, Escape: Cancel, Tab: the next field); ↑/↓ change a focused
// pop-up button's item, ←/→ pick another button, which Return or Space then presses. The terminal is
// switched to raw keys while an alert is up and put back afterwards.
class TerminalAlertPresenter : public appkit::NSAlertPresenter,
                               public std::enable_shared_from_this<TerminalAlertPresenter> {
public:
    TerminalAlertPresenter(int inputFd, int outputFd, int columns = 80);
    ~TerminalAlertPresenter() override;

    void presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) override;
    void alertDidEnd(const std::shared_ptr<appkit::NSAlert>& alert) override;

    // The lines of the alert's frame, without the terminal's control sequences for placing them.
    std::vector<std::string> frameLines() const;

private:
    void readKeys();
    void handleKey(const appkit::NSEvent& event);
    void redraw();
    std::vector<std::shared_ptr<appkit::NSControl>> accessoryControls() const;

    int inputFd_, outputFd_, columns_;
    std::vector<std::shared_ptr<appkit::NSAlert>> alerts_;  // the shown ones, the newest last
    TerminalKeyDecoder decoder_;
    foundation::NSRunLoop::Token inputSource_ = 0;
    long highlightedButton_ = -1;
    bool rawMode_ = false;
    termios saved_{};
};
