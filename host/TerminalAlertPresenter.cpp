/*
 * Draws the newest alert as text and feeds it the keys typed on the terminal. Presenting an alert
 * switches the terminal to raw input and adds the input descriptor to the main run loop; from then
 * on input is decoded, handled key by key and followed by a redraw. Alerts form a stack: ending
 * one shows the one left on top, and ending the last gives the terminal back. The object has to be
 * owned by a shared_ptr, because the input callback and the key loop both obtain their references
 * from it.
 */
#include "TerminalAlertPresenter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "TerminalMode.h"
#include "TerminalStyle.h"
#include "TextWrapping.h"
#include "ViewControls.h"
#include "appkit/NSAlert.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"

namespace {

// Control characters of outside texts would drive the terminal: they are shown as spaces.
std::string printable(const std::string& text) {
    std::string out;
    // The unsigned type matters: as signed char, the bytes of UTF-8 letters would be negative,
    // fall below 0x20 and turn into spaces.
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    return out;
}

// The text cut into lines of at most `width` bytes at spaces where it can be.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    // Width is counted in bytes, so a line with accented letters breaks earlier than it has to,
    // never later.
    return wrapText(printable(text), static_cast<double>(width),
                    [](std::string_view part) { return static_cast<double>(part.size()); });
}

}  // namespace

// The minimum of 20 columns keeps the text width, columns_ - 4, positive before frameLines casts
// it to an unsigned type.
TerminalAlertPresenter::TerminalAlertPresenter(int inputFd, int outputFd, int columns)
    : inputFd_(inputFd), outputFd_(outputFd), columns_(std::max(columns, 20)) {}

TerminalAlertPresenter::~TerminalAlertPresenter() {
    if (inputSource_) foundation::NSRunLoop::mainRunLoop().removeSource(inputSource_);
    if (rawMode_) tcsetattr(inputFd_, TCSANOW, &saved_);
}

void TerminalAlertPresenter::presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) {
    alerts_.push_back(alert);
    highlightedButton_ = -1;
    if (!inputSource_) {
        // The settings are saved only when the terminal is not raw yet. After the end of input the
        // source is gone while rawMode_ can still be true; saving again then would record the raw
        // settings as the ones to restore.
        if (!rawMode_ && tcgetattr(inputFd_, &saved_) == 0) {
            termios raw = saved_;
            // Without ICANON, keys arrive at once and not by the line. ISIG stays set, so Ctrl-C
            // still raises its signal. Clearing ICRNL below lets Return arrive as a carriage
            // return, not a newline.
            raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
            raw.c_iflag &= ~(IXON | ICRNL);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            rawMode_ = tcsetattr(inputFd_, TCSANOW, &raw) == 0;
        }
        // A weak reference keeps the run loop from prolonging the presenter's life; a callback
        // that comes too late does nothing.
        std::weak_ptr<TerminalAlertPresenter> weak = weak_from_this();
        inputSource_ = foundation::NSRunLoop::mainRunLoop().addSource(inputFd_, [weak] {
            if (auto self = weak.lock()) self->readKeys();
        });
    }
    redraw();
}

void TerminalAlertPresenter::alertDidEnd(const std::shared_ptr<appkit::NSAlert>& alert) {
    // The alert is removed wherever it stands in the stack, so it need not be the newest.
    std::erase(alerts_, alert);
    highlightedButton_ = -1;
    if (!alerts_.empty()) {
        redraw();
        return;
    }
    if (inputSource_) foundation::NSRunLoop::mainRunLoop().removeSource(inputSource_);
    inputSource_ = 0;
    if (rawMode_) tcsetattr(inputFd_, TCSANOW, &saved_);
    rawMode_ = false;
    TerminalMode::write(outputFd_, "\x1b[H\x1b[2J");
}

void TerminalAlertPresenter::readKeys() {
    char buffer[512];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The keyboard is gone: nobody can answer, so the alert is aborted.
        foundation::NSRunLoop::mainRunLoop().removeSource(inputSource_);
        // Clearing the token tells alertDidEnd and the destructor that the source has already been
        // removed.
        inputSource_ = 0;
        if (!alerts_.empty()) alerts_.back()->stopModalWithCode(appkit::NSModalResponseAbort);
        return;
    }
    // A key may end the alert, and whoever waits for it may then let go of the presenter; this
    // reference keeps the members valid until the function returns.
    auto self = shared_from_this();
    for (const auto& event : decoder_.decode(std::string(buffer, static_cast<std::size_t>(n)))) {
        // One read can bring several keys. When an earlier one has ended the alert, the rest are
        // dropped unless another running alert is now on top.
        if (alerts_.empty() || !alerts_.back()->isRunning()) break;
        handleKey(*event);
    }
    if (!alerts_.empty() && alerts_.back()->isRunning()) redraw();
}

void TerminalAlertPresenter::handleKey(const appkit::NSEvent& event) {
    // The copy keeps the alert alive if pressing a button removes it from the stack. Callers make
    // sure that the stack is not empty.
    auto alert = alerts_.back();
    const long count = static_cast<long>(alert->buttons().size());
    switch (event.keyCode()) {
        case appkit::kVK_LeftArrow:
        case appkit::kVK_RightArrow: {
            const long step = event.keyCode() == appkit::kVK_RightArrow ? 1 : -1;
            // With nothing highlighted, Right starts at the first button and Left at the last.
            // After that the choice wraps round: with 3 buttons, Left from 0 gives (-1 % 3 + 3) %
            // 3 = 2. The added count is needed because % keeps the minus sign.
            highlightedButton_ = highlightedButton_ < 0
                                     ? (step > 0 ? 0 : count - 1)
                                     : ((highlightedButton_ + step) % count + count) % count;
            return;
        }
        case appkit::kVK_UpArrow:
        case appkit::kVK_DownArrow:
            if (auto popup =
                    std::dynamic_pointer_cast<appkit::NSPopUpButton>(alert->window()->firstResponder())) {
                const long items = popup->numberOfItems();
                if (items > 0) {
                    long index =
                        popup->indexOfSelectedItem() + (event.keyCode() == appkit::kVK_DownArrow ? 1 : -1);
                    // Unlike the buttons, items do not wrap: Up at item 0 asks for -1 and stays at
                    // 0.
                    popup->chooseItemAtIndex(std::clamp(index, 0L, items - 1));
                }
            }
            return;
        case appkit::kVK_Return:
        case appkit::kVK_Space:
            // A highlighted button takes Return and Space before the alert does; without one, both
            // keys go on to the alert, so a space can reach a text field.
            if (highlightedButton_ >= 0) {
                alert->pressButtonAtIndex(static_cast<std::size_t>(highlightedButton_));
                return;
            }
            break;
        default:
            break;
    }
    alert->handleKeyEvent(event);
}

std::vector<std::shared_ptr<appkit::NSControl>> TerminalAlertPresenter::accessoryControls() const {
    if (alerts_.empty()) return {};
    return controlsInViewTree(alerts_.back()->accessoryView());
}

std::vector<std::string> TerminalAlertPresenter::frameLines() const {
    std::vector<std::string> lines;
    if (alerts_.empty()) return lines;
    const auto& alert = alerts_.back();
    // The indent that redraw adds takes two of the four columns: on 80 columns the text gets 76
    // and two stay free at the right.
    const std::size_t width = static_cast<std::size_t>(columns_ - 4);
    for (const auto& line : wrapped(alert->messageText(), width)) lines.push_back(bold(line));
    if (!alert->informativeText().empty()) {
        lines.push_back("");
        for (const auto& line : wrapped(alert->informativeText(), width)) lines.push_back(line);
    }
    auto focused = alert->window()->firstResponder();
    for (const auto& control : accessoryControls()) {
        const bool isFocused = control == focused;
        std::string shown;
        if (auto popup = std::dynamic_pointer_cast<appkit::NSPopUpButton>(control)) {
            shown = "< " + printable(popup->titleOfSelectedItem()) + " > (" +
                    std::to_string(popup->numberOfItems()) + " items, ↑/↓)";
        } else if (auto field = std::dynamic_pointer_cast<appkit::NSTextField>(control)) {
            const std::string text = printable(field->stringValue());
            shown = "[" + (text.empty() ? dim(printable(field->placeholderString())) : text) +
                    (isFocused ? "_" : "") + "]";
        } else {
            // Controls of other kinds get no line in the frame.
            continue;
        }
        lines.push_back((isFocused ? "> " : "  ") + (isFocused ? inverse(shown) : shown));
    }
    lines.push_back("");
    std::string buttons;
    for (std::size_t i = 0; i < alert->buttons().size(); ++i) {
        const auto& button = alert->buttons()[i];
        std::string label = "[ " + printable(button->title()) + " ]";
        // The highlight is tested first, so a default button that is also highlighted is shown
        // inverse, not bold.
        if (static_cast<long>(i) == highlightedButton_) {
            label = inverse(label);
        } else if (button->keyEquivalent() == "\r") {
            label = bold(label);
        }
        buttons += (i ? "  " : "") + label;
    }
    lines.push_back(buttons);
    lines.push_back(dim("Return: default button · Esc: Cancel · Tab: next field · ←/→: choose a button"));
    return lines;
}

void TerminalAlertPresenter::redraw() {
    std::string frame = "\x1b[H\x1b[2J";
    // The attributes are reset before the rest of the line is erased, so inverse or bold text
    // cannot spill into it.
    for (const auto& line : frameLines()) frame += "  " + line + "\x1b[0m\x1b[K\r\n";
    TerminalMode::write(outputFd_, frame);
}
