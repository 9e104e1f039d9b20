/*
 * Runs a configure sheet as a keyboard-driven text screen on the terminal. Bytes from standard
 * input are decoded into key events and go to the open panel prompt if one is up, else to the
 * context menu, else to the sheet's controls. Changes are made on the widgets themselves, and a
 * timer and each read of keys rebuild the whole frame from their state, writing it when it differs
 * from the last. While the sheet is up it holds the process-wide panel and alert presenters and
 * output sinks; finish() gives them back, so it has to run before the object goes.
 */
#include "TerminalSheet.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "TerminalAlertPresenter.h"
#include "TerminalStyle.h"
#include "ViewControls.h"
#include "appkit/NSAlert.h"
#include "appkit/NSApplication.h"
#include "appkit/NSButton.h"
#include "appkit/NSColor.h"
#include "appkit/NSControl.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSOpenPanel.h"
#include "appkit/NSOpenPanelPresenter.h"
#include "appkit/NSSearchField.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTextField.h"
#include "appkit/NSWindow.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/StandardOutput.h"
#include "foundation/SystemLog.h"
#include "screensaver/ScreenSaverView.h"

using appkit::NSButton;
using appkit::NSControl;
using appkit::NSEvent;
using appkit::NSTableView;
using appkit::NSTextField;

namespace {

// Widgets can change without a key being pressed, so the frame is rebuilt at this interval; an
// unchanged one costs no terminal output.
constexpr double kRedrawSeconds = 0.05;
// Room for the reload that closing the sheet starts (0.03 + 0.1 + 0.1 s) before the run ends.
constexpr double kSettleSeconds = 0.5;
// These two are compared with a button's key equivalent to find the cancel button and the default
// button.
constexpr const char* kEscapeKey = "\x1b";
constexpr const char* kReturnKey = "\r";
// Older messages drop off the front; the status line shows just the newest.
constexpr std::size_t kKeptMessages = 50;
// Where the plug-in keeps its composition list.
constexpr const char* kFilesPaths = "Files Paths";

// Code points shown, escape sequences left out.
std::size_t visibleLength(const std::string& text) {
    // Styled text must be measured with this, not size(). "\x1b[1mAé\x1b[0m" gives 2: both
    // sequences are skipped, A counts one and the two bytes of é count one. A double-width
    // character still counts as one.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A sequence runs up to its final byte, 0x40 to 0x7e. The '[' after the escape lies in
        // that range too, so it is excluded or the skip would stop there. The loop's own ++i then
        // steps over the final byte.
        if (c == 0x1b) {
            while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e && text[i] != '[')) ++i;
            continue;
        }
        // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts
        // characters.
        if ((c & 0xC0) != 0x80) ++length;
    }
    return length;
}

// At most `width` code points of plain text, padded with spaces to `width`.
std::string fit(const std::string& text, std::size_t width) {
    // fit("ab", 4) gives "ab" and two spaces; fit("abcdef", 4) collects "abcd", then swaps the d
    // for an ellipsis: "abc…". Width 0 gives an empty string. The text must carry no escape
    // sequences, as their bytes would be counted and could be cut in half.
    std::string out;
    std::size_t count = 0, i = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            // The test comes before a lead byte is added, so the continuation bytes of the last
            // character that fits are still copied.
            if (count == width) break;
            ++count;
        }
        out += static_cast<char>(c);
    }
    if (i < text.size() && width > 0) {
        // Cut: end on an ellipsis.
        std::size_t back = out.size();
        while (back > 0 && (static_cast<unsigned char>(out[back - 1]) & 0xC0) == 0x80) --back;
        // The walk back stops just after the lead byte of the last character, so erasing from back
        // - 1 removes the character whole, however many bytes it has.
        out.erase(back > 0 ? back - 1 : 0);
        out += "…";
    }
    // The ellipsis takes the place of one counted character, so count still holds after a cut and
    // the padding is then zero.
    return out + std::string(width - std::min(width, count), ' ');
}

// Controls made harmless as plain text: no escape sequences from file names reach the terminal.
std::string printable(const std::string& text) {
    std::string out;
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up are not taken for negative
    // values below 0x20. One byte becomes one '?', which keeps the text's length.
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

// The last `count` code points of plain text.
std::string lastCodePoints(const std::string& text, std::size_t count) {
    // Walks back from the end and stops on a lead byte, so the result does not begin inside a
    // character. Text shorter than the count comes back whole.
    std::size_t start = text.size(), seen = 0;
    while (start > 0 && seen < count) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++seen;
    }
    return text.substr(start);
}

// The entries of `list` beyond as many of each path as `other` holds, as file names in list order.
std::string entriesBeyond(const std::vector<std::string>& list, const std::vector<std::string>& other) {
    // A difference that respects duplicates. With list {a, a, b} and other {a}, the first a uses
    // up the one in other, the second a and b are left over, and the result is "a, b".
    std::map<std::string, long> left;
    for (const auto& path : other) ++left[path];
    std::string names;
    for (const auto& path : list) {
        // A path that other lacks starts at zero through operator[], so it is named; further
        // decrements below zero change nothing.
        if (left[path]-- > 0) continue;
        names += (names.empty() ? "" : ", ") + foundation::NSString::lastPathComponent(path);
    }
    return names;
}

// "~/x" becomes $HOME followed by "/x". A form such as "~name/x" stays as typed, and so does any
// path when HOME is not set.
std::string expandHome(const std::string& path) {
    if (path == "~" || path.rfind("~/", 0) == 0) {
        if (const char* home = std::getenv("HOME")) return std::string(home) + path.substr(1);
    }
    return path;
}

// Strips spaces but not tabs. Text of spaces alone becomes empty, which the panel prompt takes as
// the end of choosing.
std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Holds the sheet weakly, so being registered with NSOpenPanel does not keep the sheet alive.
class PanelPresenter : public appkit::NSOpenPanelPresenter {
public:
    explicit PanelPresenter(std::weak_ptr<TerminalSheet> sheet) : sheet_(std::move(sheet)) {}
    void presentOpenPanel(const std::shared_ptr<appkit::NSOpenPanel>& panel) override {
        if (auto sheet = sheet_.lock()) {
            sheet->presentOpenPanel(panel);
        } else {
            // With the sheet gone nobody could answer the panel, so it is cancelled at once rather
            // than left open.
            panel->end(appkit::NSModalResponseCancel);
        }
    }

private:
    std::weak_ptr<TerminalSheet> sheet_;
};

// Alerts on the sheet's terminal: drawn over the sheet and answered with its keys.
class SheetAlertPresenter : public appkit::NSAlertPresenter {
public:
    // The width is taken once, when the presenter is made; alerts do not follow a later resize of
    // the terminal.
    SheetAlertPresenter(std::weak_ptr<TerminalSheet> sheet, int columns)
        : sheet_(std::move(sheet)),
          terminal_(std::make_shared<TerminalAlertPresenter>(STDIN_FILENO, STDOUT_FILENO, columns)) {}
    void presentAlert(const std::shared_ptr<appkit::NSAlert>& alert) override {
        // The sheet stops listening to standard input before the alert is shown, so the two do not
        // compete for the same keys.
        if (auto sheet = sheet_.lock()) sheet->alertWillShow();
        terminal_->presentAlert(alert);
    }
    void alertDidEnd(const std::shared_ptr<appkit::NSAlert>& alert) override {
        // The reverse order of presentAlert: the alert lets go of the terminal first, then the
        // sheet listens and draws again.
        terminal_->alertDidEnd(alert);
        if (auto sheet = sheet_.lock()) sheet->alertDidHide();
    }

private:
    std::weak_ptr<TerminalSheet> sheet_;
    std::shared_ptr<TerminalAlertPresenter> terminal_;
};

}  // namespace

// MARK: Session

std::shared_ptr<TerminalSheet> TerminalSheet::present(
    const std::shared_ptr<screensaver::ScreenSaverView>& view,
    const std::shared_ptr<appkit::NSWindow>& hostWindow, foundation::NSRunLoop& loop,
    std::shared_ptr<foundation::NSUserDefaults> settings, std::string& error) {
    // Both refusals come before the terminal is touched, so the caller can print the error
    // normally.
    if (!view || !view->hasConfigureSheet()) {
        error = "the screen saver has no options";
        return nullptr;
    }
    auto window = view->configureSheet();
    if (!window) {
        error = "the screen saver's options could not be shown";
        return nullptr;
    }
    // begin() is a separate step because weak_from_this() is empty until a shared_ptr owns the
    // object, which is not yet so in the constructor.
    std::shared_ptr<TerminalSheet> sheet(new TerminalSheet(window, loop, std::move(settings)));
    sheet->begin(hostWindow);
    return sheet;
}

TerminalSheet::TerminalSheet(std::shared_ptr<appkit::NSWindow> sheet, foundation::NSRunLoop& loop,
                             std::shared_ptr<foundation::NSUserDefaults> settings)
    : sheet_(std::move(sheet)), loop_(loop), settings_(std::move(settings)) {}

// Covers a sheet dropped before it ended. After sheetDidEnd() this is a second finish(), which
// finds no tokens, no panel and an empty transcript. The loop is held by reference and must
// outlive the sheet.
TerminalSheet::~TerminalSheet() {
    finish();
}

void TerminalSheet::begin(const std::shared_ptr<appkit::NSWindow>& hostWindow) {
    terminal_.enter();
    // The terminal is the sheet's: log lines go to the system log only, never onto the sheet.
    foundation::SystemLog::setSink(
        [](const std::string& line) { foundation::SystemLog::writeToSyslog(line); });
    // Captures a plain this, which is valid because finish() removes the sink before the object is
    // destroyed. Printed lines are kept back, since writing them now would break up the frame.
    foundation::StandardOutput::setSink([this](const std::string& line) {
        std::lock_guard lock(messagesMutex_);
        transcript_.push_back(line);
    });
    appkit::NSOpenPanel::setPresenter(std::make_shared<PanelPresenter>(weak_from_this()));
    appkit::NSAlert::setPresenter(
        std::make_shared<SheetAlertPresenter>(weak_from_this(), terminal_.columns()));
    std::weak_ptr<TerminalSheet> weak = weak_from_this();
    auto didEnd = [weak](appkit::NSModalResponse) {
        if (auto sheet = weak.lock()) sheet->sheetDidEnd();
    };
    appkit::NSApplication::sharedApplication()->beginSheet(sheet_, hostWindow, didEnd);
    // Taken before the first frame, so entries already stored are not reported as added.
    notedList_ = storedList();
    inputSource_ = loop_.addSource(STDIN_FILENO, [this] { readKeys(); });
    scheduleRedraw();
}

void TerminalSheet::sheetDidEnd() {
    // Closing the window below could lead back here; the flag is set first so the ending runs
    // once.
    if (ended_) return;
    ended_ = true;
    // As the host does with an ended sheet: its window closes, which makes the view reload.
    auto window = sheet_;
    window->close();
    finish();
    auto& loop = loop_;
    // The lambda holds the loop and not the sheet, so the run still stops if the sheet is released
    // during the delay. The terminal has already been given back by then.
    loop_.schedule(kSettleSeconds, [&loop] { loop.stop(); });
}

// May run more than once: tokens are zeroed, the panel is dropped and the transcript is swapped
// out, so nothing is released or printed twice.
void TerminalSheet::finish() {
    if (inputSource_) loop_.removeSource(inputSource_);
    inputSource_ = 0;
    if (redrawTimer_) loop_.cancel(redrawTimer_);
    redrawTimer_ = 0;
    if (panel_) panel_->end(appkit::NSModalResponseCancel);
    panel_.reset();
    appkit::NSOpenPanel::setPresenter(nullptr);
    appkit::NSAlert::setPresenter(nullptr);
    foundation::SystemLog::setSink(nullptr);
    foundation::StandardOutput::setSink(nullptr);
    // The terminal leaves the alternate screen before the transcript is written, or those lines
    // would vanish with it. The output sink is removed earlier still, so they are not collected
    // again.
    terminal_.restore();
    std::vector<std::string> transcript;
    {
        // The lines are moved out under the lock and written after it is released, so the mutex is
        // not held during output.
        std::lock_guard lock(messagesMutex_);
        transcript.swap(transcript_);
    }
    for (const auto& line : transcript) foundation::StandardOutput::writeLine(line);
}

// MARK: Keys

void TerminalSheet::readKeys() {
    char buffer[1024];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    // Nothing was lost: the loop calls again when input is ready.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The keyboard is gone: nobody can confirm anything, so the sheet is cancelled.
        loop_.removeSource(inputSource_);
        // Cleared so that finish(), which ending the sheet leads to, does not remove the source a
        // second time.
        inputSource_ = 0;
        if (panel_) {
            panel_->end(appkit::NSModalResponseCancel);
            panel_.reset();
        }
        menu_.reset();
        // The cancel button is tried first so that the plug-in's own cancel code runs; the sheet
        // is ended directly just when no such button can be pressed.
        if (!ended_ && !clickButtonWithKeyEquivalent(kEscapeKey)) {
            appkit::NSApplication::sharedApplication()->endSheet(sheet_);
        }
        return;
    }
    auto self = shared_from_this();  // a key may end the sheet
    for (const auto& event : decoder_.decode(std::string(buffer, static_cast<std::size_t>(n)))) {
        // Keys that came in the same read after the one that ended the sheet are dropped.
        if (ended_) break;
        handleKey(event);
    }
    if (!ended_) redraw();
}

// The panel is tested before the menu, and frameLines() picks its status area in the same order,
// so the keys go to what the person sees.
void TerminalSheet::handleKey(const std::shared_ptr<NSEvent>& event) {
    if (panel_) {
        handlePanelKey(event);
    } else if (menu_) {
        handleMenuKey(event);
    } else {
        handleSheetKey(event);
    }
}

// The order of the tests matters: Tab and Escape act on the sheet whatever has the focus, and what
// no test claims goes to the first responder.
void TerminalSheet::handleSheetKey(const std::shared_ptr<NSEvent>& event) {
    const unsigned short code = event->keyCode();
    auto focused = focusedControl();
    if (code == appkit::kVK_Tab) {
        moveFocus((event->modifierFlags() & appkit::NSEventModifierFlagShift) ? -1 : 1);
        return;
    }
    if (code == appkit::kVK_Escape) {
        // Without an enabled cancel button Escape does nothing here, unlike the loss of the
        // keyboard, which ends the sheet anyway.
        clickButtonWithKeyEquivalent(kEscapeKey);
        return;
    }
    auto table = std::dynamic_pointer_cast<NSTableView>(focused);
    if (code == appkit::kVK_ForwardDelete && table) {
        // The PC keyboard's Delete removes from the list as Backspace (the Mac's Delete) does.
        sheet_->sendEvent(*NSEvent::keyEventWithType(appkit::NSEventType::KeyDown, appkit::NSPoint{},
                                                     event->modifierFlags(), 0, "\x7f", appkit::kVK_Delete));
        return;
    }
    // A plain m opens the menu when the table has the focus; in a text field it must remain a
    // letter to type.
    if (code == appkit::kVK_None &&
        (event->characters() == "menu" || (table && event->characters() == "m"))) {
        openContextMenu();
        return;
    }
    if (code == appkit::kVK_Return) {
        auto button = std::dynamic_pointer_cast<NSButton>(focused);
        // A focused push button is pressed itself. A checkbox is not: Return there goes on to the
        // default button, as it does from the table. A text field receives the key.
        if (button && button->buttonType() == appkit::NSButtonType::MomentaryPushIn) {
            button->performClick();
        } else if (std::dynamic_pointer_cast<NSTextField>(focused)) {
            sheet_->sendEvent(*event);
        } else {
            clickButtonWithKeyEquivalent(kReturnKey);
        }
        return;
    }
    if (focused) sheet_->sendEvent(*event);
}

void TerminalSheet::handleMenuKey(const std::shared_ptr<NSEvent>& event) {
    switch (event->keyCode()) {
        case appkit::kVK_UpArrow:
        case appkit::kVK_LeftArrow:
            moveMenuHighlight(-1);
            return;
        case appkit::kVK_DownArrow:
        case appkit::kVK_RightArrow:
        case appkit::kVK_Tab:
            moveMenuHighlight(1);
            return;
        case appkit::kVK_Escape:
            menu_.reset();
            return;
        case appkit::kVK_Return:
        case appkit::kVK_Space: {
            // The menu is taken out of menu_ before its action runs, so a panel the action opens,
            // or an ending it causes, does not find the menu still up.
            auto menu = std::move(menu_);
            menu_.reset();
            menu->performActionForItemAtIndex(menuHighlight_);
            return;
        }
        default:
            return;
    }
}

void TerminalSheet::handlePanelKey(const std::shared_ptr<NSEvent>& event) {
    switch (event->keyCode()) {
        case appkit::kVK_Escape: {
            // The panel leaves panel_ before end() is called: if its handler asks for another
            // panel, presentOpenPanel() would refuse it while panel_ is set.
            auto panel = std::move(panel_);
            panel_.reset();
            panel->end(appkit::NSModalResponseCancel);
            return;
        }
        case appkit::kVK_Return: {
            const std::string line = trimmed(panelLine_);
            // Cleared whether or not the path is accepted, so a refused path has to be typed
            // again.
            panelLine_.clear();
            if (line.empty()) {
                auto panel = std::move(panel_);
                panel_.reset();
                // An empty line confirms even when no file was chosen; Escape is the way to
                // cancel.
                panel->end(appkit::NSModalResponseOK);
                return;
            }
            const std::string path = expandHome(line);
            std::string refusal;
            if (panel_->chooseFile(path, &refusal)) {
                // As the panel took it: its standard path, which the list keeps.
                const std::string chosen = panel_->URLs().back()->path();
                // Kept for the count in the prompt; the panel holds the files that are handed
                // over.
                panelChosen_.push_back(chosen);
                showMessage("Chosen: " + chosen);
            } else {
                showMessage("Not chosen: " + path + ": " + refusal);
            }
            return;
        }
        case appkit::kVK_Delete:
        case appkit::kVK_ForwardDelete:  // typing goes at the end: both erase the last character
            // Removes one whole character: for é (C3 A9) the loop drops A9 and the line after it
            // drops C3.
            while (!panelLine_.empty() && (static_cast<unsigned char>(panelLine_.back()) & 0xC0) == 0x80) {
                panelLine_.pop_back();
            }
            if (!panelLine_.empty()) panelLine_.pop_back();
            return;
        case appkit::kVK_Space:
        case appkit::kVK_None:
            // The menu key arrives as the text "menu", which must not end up in the path.
            if (event->characters() != "menu") panelLine_ += event->characters();
            return;
        default:
            return;
    }
}

// Presses the first match in reading order and passes over disabled or hidden buttons. It returns
// straight after the click, which may have ended the sheet. False means nothing was pressed.
bool TerminalSheet::clickButtonWithKeyEquivalent(const std::string& key) {
    for (const auto& control : controls()) {
        auto button = std::dynamic_pointer_cast<NSButton>(control);
        if (button && button->keyEquivalent() == key && button->isEnabled() && !button->isHidden()) {
            button->performClick();
            return true;
        }
    }
    return false;
}

void TerminalSheet::openContextMenu() {
    auto table = std::dynamic_pointer_cast<NSTableView>(focusedControl());
    if (!table) return;
    // The menu opens on the selected row, as a right click on it would.
    auto menu = table->rightClickRow(table->selectedRow());
    if (!menu || menu->numberOfItems() == 0) return;
    menu_ = menu;
    // Starting from -1, a step of 1 tries item 0 first. If no item can be chosen the highlight
    // stays at -1.
    menuHighlight_ = -1;
    moveMenuHighlight(1);
}

void TerminalSheet::moveMenuHighlight(int step) {
    if (!menu_) return;
    const long count = menu_->numberOfItems();
    long index = menuHighlight_;
    for (long tries = 0; tries < count; ++tries) {
        // In C++ the remainder of a negative number is negative, hence the added count: with 3
        // items, stepping -1 from 0 gives (-1 + 3) % 3 = 2. At most count tries are made, so a
        // menu of separators and disabled items ends the loop with the highlight unmoved.
        index = ((index + step) % count + count) % count;
        auto item = menu_->itemAtIndex(index);
        if (item && !item->isSeparatorItem() && item->isEnabled()) {
            menuHighlight_ = index;
            return;
        }
    }
}

void TerminalSheet::alertWillShow() {
    // Alerts can overlap, so they are counted: the first one takes the keys away and the last to
    // close gives them back.
    if (shownAlerts_++ == 0 && inputSource_) {
        loop_.removeSource(inputSource_);
        inputSource_ = 0;
    }
}

void TerminalSheet::alertDidHide() {
    // After the sheet has ended, finish() has released input and terminal, and they must not be
    // taken again.
    if (--shownAlerts_ > 0 || ended_) return;
    if (!inputSource_) inputSource_ = loop_.addSource(STDIN_FILENO, [this] { readKeys(); });
    // The alert has drawn over the screen, so the remembered frame no longer matches it; clearing
    // it forces a full write.
    lastFrame_.clear();
    redraw();
}

void TerminalSheet::presentOpenPanel(const std::shared_ptr<appkit::NSOpenPanel>& panel) {
    // One panel at a time: a second one, or one asked for after the end, is answered with Cancel
    // so its caller is not left waiting.
    if (panel_ || ended_) {
        panel->end(appkit::NSModalResponseCancel);
        return;
    }
    panel_ = panel;
    panelLine_.clear();
    panelChosen_.clear();
    redraw();
}

// MARK: Controls and focus

std::vector<std::shared_ptr<NSControl>> TerminalSheet::controls() const {
    auto found = controlsInViewTree(sheet_->contentView());
    // The window's reading order: top to bottom, then left to right.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (std::fabs(a->frame().maxY() - b->frame().maxY()) > 2) {
            // View coordinates grow upwards, so the larger maxY is the higher control and comes
            // first.
            return a->frame().maxY() > b->frame().maxY();
        }
        return a->frame().minX() < b->frame().minX();
    });
    return found;
}

std::vector<std::shared_ptr<NSControl>> TerminalSheet::focusableControls() const {
    auto all = controls();
    std::erase_if(all, [](const auto& control) { return !control->acceptsFirstResponder(); });
    return all;
}

// The window's first responder, which takes the keys; when it can no longer take them (a field that
// became disabled), the first control that can.
std::shared_ptr<NSControl> TerminalSheet::focusedControl() {
    // This can change the first responder as well as read it, and frameLines() calls it too, so
    // drawing a frame may move the focus off a disabled field. With no candidate it clears the
    // responder and returns null.
    auto focused = std::dynamic_pointer_cast<NSControl>(sheet_->firstResponder());
    if (focused && focused->acceptsFirstResponder()) return focused;
    auto candidates = focusableControls();
    focused = candidates.empty() ? nullptr : candidates.front();
    sheet_->makeFirstResponder(focused);
    return focused;
}

void TerminalSheet::moveFocus(int step) {
    auto candidates = focusableControls();
    if (candidates.empty()) return;
    auto current = std::find(candidates.begin(), candidates.end(), focusedControl());
    // A focus that is not among the candidates counts as index 0. The step wraps at both ends:
    // with 4 controls, Shift-Tab on the first gives (-1 + 4) % 4 = 3, the last.
    long index = current == candidates.end() ? 0 : current - candidates.begin();
    const long count = static_cast<long>(candidates.size());
    sheet_->makeFirstResponder(
        candidates[static_cast<std::size_t>(((index + step) % count + count) % count)]);
}

// MARK: Drawing

void TerminalSheet::scheduleRedraw() {
    // Each timer fires once and arms the next, so redrawTimer_ holds the latest token for finish()
    // to cancel. The weak pointer lets the sheet be destroyed between frames, and the chain stops
    // once it has ended.
    std::weak_ptr<TerminalSheet> weak = weak_from_this();
    redrawTimer_ = loop_.schedule(kRedrawSeconds, [weak] {
        auto sheet = weak.lock();
        if (!sheet || sheet->ended_) return;
        sheet->scheduleRedraw();  // which draws the frame
    });
    redraw();
}

std::vector<std::string> TerminalSheet::storedList() const {
    std::vector<std::string> paths;
    // No settings, no stored value or a value that is not an array all give an empty list; entries
    // that are not strings are skipped.
    const foundation::Value stored = settings_ ? settings_->objectForKey(kFilesPaths) : foundation::Value();
    if (const foundation::Value::Array* list = stored.array()) {
        for (const auto& entry : *list)
            if (const std::string* path = entry.stringPtr()) paths.push_back(*path);
    }
    return paths;
}

// A mere change of order yields no message but is still remembered. When entries were both added
// and removed, the removal is shown, being the later message.
void TerminalSheet::noteListChanges() {
    auto list = storedList();
    if (list == notedList_) return;
    const std::string added = entriesBeyond(list, notedList_);
    const std::string removed = entriesBeyond(notedList_, list);
    if (!added.empty()) showMessage("Added: " + added);
    if (!removed.empty()) showMessage("Removed: " + removed);
    notedList_ = std::move(list);
}

void TerminalSheet::redraw() {
    // Comes before the frame is built so that a list change appears in this frame's status line.
    noteListChanges();
    // The frame is painted over the old one from the top left corner; each line erases its own
    // remainder and the end erases what lies below, so the screen is not blanked first. "\r\n"
    // returns to the first column even if the terminal does not translate a newline.
    std::string frame = "\x1b[H";
    for (const auto& line : frameLines(terminal_.columns())) frame += line + "\x1b[0m\x1b[K\r\n";
    frame += "\x1b[J";
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    TerminalMode::write(frame);
}

void TerminalSheet::showMessage(std::string message) {
    std::lock_guard lock(messagesMutex_);
    messages_.push_back(std::move(message));
    if (messages_.size() > kKeptMessages) messages_.pop_front();
}

std::string TerminalSheet::latestMessage() {
    std::lock_guard lock(messagesMutex_);
    return messages_.empty() ? "" : messages_.back();
}

// The width is in terminal columns. A control that is neither a button nor a text field gives
// empty text.
std::string TerminalSheet::describe(const std::shared_ptr<NSControl>& control, int width,
                                    bool focused) const {
    const std::size_t columns = static_cast<std::size_t>(std::max(1, width));
    std::string text;
    bool faint = !control->isEnabled();
    if (auto button = std::dynamic_pointer_cast<NSButton>(control)) {
        if (button->buttonType() == appkit::NSButtonType::Switch) {
            const char* mark = button->state() == appkit::NSControlStateValueOn      ? "[x] "
                               : button->state() == appkit::NSControlStateValueMixed ? "[-] "
                                                                                     : "[ ] ";
            text = mark + printable(button->title());
        } else {
            text = "[ " + printable(button->title()) + " ]";
        }
        // Buttons are shortened but not padded, so the focus highlight covers just the label: "[
        // OK ]" stays 6 wide in 10 columns and becomes "[ O…" in 4.
        text = fit(text, std::min(columns, visibleLength(text)));
    } else if (auto field = std::dynamic_pointer_cast<NSTextField>(control)) {
        if (field->isEditable()) {
            std::string content = printable(field->stringValue());
            // The underscore stands for the cursor. It also makes the content non-empty, so the
            // placeholder shows only while the field lacks the focus.
            if (focused) content += "_";
            const std::size_t inner = columns > 2 ? columns - 2 : 1;
            if (content.empty()) {
                text = "[" + dim(fit(printable(field->placeholderString()), inner)) + "]";
            } else {
                // The end of a long text is where typing goes: show that part.
                text = "[" + fit(lastCodePoints(content, inner), inner) + "]";
            }
        } else {
            text = fit(printable(field->stringValue()), columns);
            faint = faint || field->textColor() == appkit::NSColor::secondaryLabelColor();
        }
    }
    // Styling follows fitting, since fit() would count the bytes of the escape sequences as text.
    if (focused) text = inverse(text);
    return faint ? dim(text) : text;
}

std::vector<std::string> TerminalSheet::tableLines(const std::shared_ptr<NSControl>& control, int width,
                                                   bool focused) const {
    // The cast is unchecked: the caller must have made sure the control is a table, as
    // frameLines() does.
    auto table = std::static_pointer_cast<NSTableView>(control);
    const long rows = table->numberOfRows();
    const long shown = table->numberOfVisibleRows();
    long first = table->firstVisibleRow();
    // Brings the selection into view for this frame without scrolling the table itself. With 5
    // rows shown from 0 and row 7 selected, first becomes 7 - 5 + 1 = 3, so rows 3 to 7 are drawn.
    // A selection near the top is held at 0.
    if (table->selectedRow() >= 0 &&
        (table->selectedRow() < first || table->selectedRow() >= first + shown)) {
        first = std::max(0L, table->selectedRow() - shown + 1);
    }
    // The minimum of 8 keeps the unsigned columns - 3 below from wrapping round; the 3 are the
    // marker's columns.
    const std::size_t columns = static_cast<std::size_t>(std::max(8, width));
    std::string title =
        table->tableColumns().empty() ? "Compositions" : table->tableColumns().front()->title();
    std::string header =
        bold(printable(title)) + dim("  " + std::to_string(rows) + (rows == 1 ? " file" : " files"));
    std::vector<std::string> lines{focused ? inverse(" ") + header : " " + header};
    for (long row = first; row < first + shown; ++row) {
        if (row >= rows) {
            // Blank lines fill the table up to its visible rows, so what is drawn beneath does not
            // jump as files come and go. Row 0 gets here when the table is empty, and carries the
            // hint.
            lines.push_back(row == 0 ? dim("   (no compositions: choose Add… to add some)") : "");
            continue;
        }
        const bool selected = table->selectedRowIndexes().count(row) > 0;
        std::string cell = fit(printable(table->objectValue(0, row).description()), columns - 3);
        // Without the focus a selected row keeps its inverse text but loses the arrow.
        std::string marker = selected && focused ? " ▸ " : "   ";
        lines.push_back(marker + (selected ? inverse(cell) : cell));
    }
    return lines;
}

std::vector<std::string> TerminalSheet::frameLines(int columns) {
    const double windowWidth = std::max(1.0, sheet_->frame().size.width);
    // Maps window units to columns: for 82 columns and a window 400 wide it is 80 / 400 = 0.2, so
    // a control 100 wide at x 50 takes 20 columns starting at column 11. The lower bound on the
    // window width avoids a division by zero.
    const double scale = (columns - 2) / windowWidth;
    // At least 2, so that lineWidth - 1 further down stays positive.
    const std::size_t lineWidth = static_cast<std::size_t>(std::max(2, columns - 1));
    auto focused = focusedControl();
    std::vector<std::string> lines{" " +
                                   bold(printable(sheet_->title().empty() ? "Options" : sheet_->title()))};

    // Controls whose tops line up share a line; the table takes a block of its own.
    auto all = controls();
    std::erase_if(all, [](const auto& control) { return control->isHidden(); });
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t end = i + 1;
        while (end < all.size() && std::fabs(all[end]->frame().maxY() - all[i]->frame().maxY()) <= 2) ++end;
        std::string line;
        for (std::size_t k = i; k < end; ++k) {
            const auto& control = all[k];
            const int width = std::max(4, static_cast<int>(std::lround(control->frame().size.width * scale)));
            if (std::dynamic_pointer_cast<NSTableView>(control)) {
                auto block = tableLines(control, width, control == focused);
                // The block goes straight into the frame while line is still being put together,
                // so controls level with the table appear beneath it.
                lines.insert(lines.end(), block.begin(), block.end());
                continue;
            }
            const std::size_t column =
                1 + static_cast<std::size_t>(std::lround(control->frame().minX() * scale));
            // The line already holds styled text, so its visible length decides the gap. If the
            // previous control reached past this one's column, a single space separates them.
            const std::size_t length = visibleLength(line);
            line += std::string(column > length ? column - length : 1, ' ');
            line += describe(control, width, control == focused);
        }
        // Empty when the row held nothing but the table.
        if (!line.empty()) lines.push_back(line);
        i = end;
    }

    lines.emplace_back();
    if (panel_) {
        lines.push_back(" " + bold("Add compositions (.qtz)") +
                        dim("  chosen: " + std::to_string(panelChosen_.size())));
        lines.push_back(" Path: " + printable(panelLine_) + "_");
        lines.push_back(" " + dim(fit(printable(latestMessage()), lineWidth - 1)));
        lines.push_back(
            dim(fit(" Enter adds the path · an empty line opens the chosen files · Esc cancels", lineWidth)));
        return lines;
    }
    if (menu_) {
        std::string line = " " + bold(printable(menu_->title())) + ":";
        for (long index = 0; index < menu_->numberOfItems(); ++index) {
            auto item = menu_->itemAtIndex(index);
            if (item->isSeparatorItem()) {
                line += " |";
                continue;
            }
            // Both forms are equally wide, brackets or spaces around the title, so the other items
            // stay put as the highlight moves.
            line += " " + (index == menuHighlight_ ? inverse("[" + printable(item->title()) + "]")
                                                   : " " + printable(item->title()) + " ");
        }
        lines.push_back(line);
        lines.push_back(dim(fit(" ←→ choose · Enter runs it · Esc closes the menu", lineWidth)));
        return lines;
    }
    std::string focusLine = " Focus: ";
    if (focused) {
        if (auto button = std::dynamic_pointer_cast<NSButton>(focused)) {
            focusLine += printable(button->title());
        } else if (std::dynamic_pointer_cast<NSTableView>(focused)) {
            focusLine += "the list";
        } else if (std::dynamic_pointer_cast<appkit::NSSearchField>(focused)) {
            focusLine += "search";
        } else {
            focusLine += "text field";
        }
        if (!focused->toolTip().empty()) focusLine += "  (" + printable(focused->toolTip()) + ")";
    }
    // Titles and tool tips can be of any length; cutting to one line keeps the focus line from
    // wrapping and pushing the rest down.
    lines.push_back(fit(focusLine, lineWidth));
    lines.push_back(" " + dim(fit(printable(latestMessage()), lineWidth - 1)));
    lines.push_back(
        dim(fit(" Tab move · ↑↓ select · Backspace/Delete remove · m menu · Enter/Space press · Esc cancel",
                lineWidth)));
    return lines;
}
