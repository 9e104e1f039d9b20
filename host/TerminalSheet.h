#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TerminalKeyDecoder.h"
#include "TerminalMode.h"
#include "foundation/NSRunLoop.h"

namespace appkit {
class NSControl;
class NSEvent;
class NSMenu;
class NSOpenPanel;
class NSWindow;
}  // namespace appkit
namespace foundation {
class NSUserDefaults;
}
namespace screensaver {
class ScreenSaverView;
}

// `orvex-saver --configure`: the host shows the view's configure sheet on the terminal and lets a
// person work its controls from the keyboard. It presents the same widget models the plug-in
// drives: keys go to the window's first responder as key events, Tab moves it in the window's order
// (top to bottom, left to right), and the controls are drawn from their state after every change.
// The sheet ends as the plug-in ends it (OK or Cancel); the host then closes its window, which
// makes the view reload, and stops the run loop shortly after.
class TerminalSheet : public std::enable_shared_from_this<TerminalSheet> {
public:
    // Asks the view for its configure sheet and begins showing it over `hostWindow`; nullptr with
    // `error` set when the view offers none. `settings` is the plug-in's defaults domain: the status
    // line follows the composition list stored there (nullptr: it reports no list changes).
    static std::shared_ptr<TerminalSheet> present(const std::shared_ptr<screensaver::ScreenSaverView>& view,
                                                  const std::shared_ptr<appkit::NSWindow>& hostWindow,
                                                  foundation::NSRunLoop& loop,
                                                  std::shared_ptr<foundation::NSUserDefaults> settings,
                                                  std::string& error);
    ~TerminalSheet();
    TerminalSheet(const TerminalSheet&) = delete;
    TerminalSheet& operator=(const TerminalSheet&) = delete;

    // The open panel the sheet asked for, shown as a prompt for paths.
    void presentOpenPanel(const std::shared_ptr<appkit::NSOpenPanel>& panel);
    // An alert takes the terminal and its keys while it is up; the sheet is drawn again after it.
    void alertWillShow();
    void alertDidHide();

private:
    TerminalSheet(std::shared_ptr<appkit::NSWindow> sheet, foundation::NSRunLoop& loop,
                  std::shared_ptr<foundation::NSUserDefaults> settings);
    void begin(const std::shared_ptr<appkit::NSWindow>& hostWindow);
    void sheetDidEnd();
    void finish();

    void readKeys();
    void handleKey(const std::shared_ptr<appkit::NSEvent>& event);
    void handleSheetKey(const std::shared_ptr<appkit::NSEvent>& event);
    void handleMenuKey(const std::shared_ptr<appkit::NSEvent>& event);
    void handlePanelKey(const std::shared_ptr<appkit::NSEvent>& event);
    bool clickButtonWithKeyEquivalent(const std::string& key);
    void openContextMenu();
    void moveMenuHighlight(int step);

    std::vector<std::shared_ptr<appkit::NSControl>> controls() const;
    std::vector<std::shared_ptr<appkit::NSControl>> focusableControls() const;
    std::shared_ptr<appkit::NSControl> focusedControl();
    void moveFocus(int step);

    void scheduleRedraw();
    void redraw();
    std::vector<std::string> frameLines(int columns);
    std::string describe(const std::shared_ptr<appkit::NSControl>& control, int width, bool focused) const;
    std::vector<std::string> tableLines(const std::shared_ptr<appkit::NSControl>& control, int width,
                                        bool focused) const;
    void showMessage(std::string message);
    // The stored composition list, by path: what the sheet added or removed, hidden by the search or
    // not, and entries listed more than once counted as such.
    std::vector<std::string> storedList() const;
    void noteListChanges();
    std::string latestMessage();

    std::shared_ptr<appkit::NSWindow> sheet_;
    foundation::NSRunLoop& loop_;
    TerminalMode terminal_;
    TerminalKeyDecoder decoder_;
    foundation::NSRunLoop::Token inputSource_ = 0;
    int shownAlerts_ = 0;
    foundation::NSRunLoop::Token redrawTimer_ = 0;
    std::string lastFrame_;
    std::shared_ptr<foundation::NSUserDefaults> settings_;
    std::vector<std::string> notedList_;
    bool ended_ = false;

    std::shared_ptr<appkit::NSMenu> menu_;
    long menuHighlight_ = -1;
    std::shared_ptr<appkit::NSOpenPanel> panel_;
    std::string panelLine_;
    std::vector<std::string> panelChosen_;

    // What the sheet did, for its status line; and the lines the plug-in prints while the sheet is
    // shown, written out at the end (its log lines go to the system log alone meanwhile).
    std::mutex messagesMutex_;
    std::deque<std::string> messages_;
    std::vector<std::string> transcript_;
};
