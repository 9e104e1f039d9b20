#pragma once

// The library's alert and window shorthands: alerts with a message, an informative text and buttons,
// modal prompts for one or two texts in the alert's accessory view, alerts with a pop-up button, and
// placing a window on its screen.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/NSAlert.h"
#include "appkit/NSGeometry.h"

namespace appkit {
class NSPopUpButton;
class NSTextField;
class NSWindow;
}  // namespace appkit

namespace kq {

// The alert class's members; only a response of NSAlertFirstButtonReturn (1000) counts as an answer.
struct NSAlertMembers {
    struct StringValuePrompt {
        std::shared_ptr<appkit::NSAlert> alert;
        std::shared_ptr<appkit::NSTextField> textField;
    };
    struct PopupPrompt {
        std::shared_ptr<appkit::NSAlert> alert;
        std::shared_ptr<appkit::NSPopUpButton> popup;
    };
    struct Values {
        std::string first, second;
        bool operator==(const Values&) const = default;
    };

    // init(_:informative:): the message and the informative text (empty when none).
    static std::shared_ptr<appkit::NSAlert> init(
        const std::string& message, const std::optional<std::string>& informative = std::nullopt);
    // One button per title, in order; not run.
    static std::shared_ptr<appkit::NSAlert> alertAskCustom(const std::string& message,
                                                           const std::optional<std::string>& informativeText,
                                                           const std::vector<std::string>& buttonTitles);
    // The alertAskCustom alert run modally: its response.
    static appkit::NSModalResponse alertAsk(const std::string& message,
                                            const std::optional<std::string>& informativeText,
                                            const std::vector<std::string>& buttonTitles);
    // The same with the first button's key equivalent emptied, so Return does not choose it.
    static appkit::NSModalResponse alertAskDisablingDefaultButton(
        const std::string& message, const std::optional<std::string>& informativeText,
        const std::vector<std::string>& buttonTitles);

    // One field of the given width: its text when the first button answers, else none.
    static std::optional<std::string> askCustomValue(const std::string& message,
                                                     const std::optional<std::string>& informativeText,
                                                     appkit::CGFloat fieldWidth,
                                                     const std::string& defaultValue,
                                                     const std::string& placeholder,
                                                     const std::vector<std::string>& buttonTitles);
    // Two fields, Tab moving between them: both texts when the first button answers, else none.
    static std::optional<Values> askCustomValues(
        const std::string& message, const std::optional<std::string>& informativeText,
        appkit::CGFloat fieldWidth, const std::string& defaultValueFirst,
        const std::string& defaultValueSecond, const std::string& placeholderFirst,
        const std::string& placeholderSecond, const std::vector<std::string>& buttonTitles);
    // The alert and its field, prepared but not run.
    static StringValuePrompt askStringValue(const std::string& message,
                                            const std::optional<std::string>& informativeText,
                                            appkit::CGFloat fieldWidth, const std::string& defaultValue,
                                            const std::vector<std::string>& buttonTitles);
    // One empty field with the localised "kOK" and "kCancel" buttons; the button titles are not used.
    static std::optional<std::string> askCustomValueWithPopUp(
        const std::string& message, const std::optional<std::string>& informativeText,
        appkit::CGFloat fieldWidth, const std::vector<std::string>& buttonTitles);
    // An alert whose accessory view is a pop-up button of the titles, the last item titled
    // defaultTitle selected (else the first); prepared but not run.
    static PopupPrompt alertWithPopup(const std::string& message,
                                      const std::optional<std::string>& informativeText,
                                      const std::vector<std::string>& titles,
                                      const std::optional<std::string>& defaultTitle,
                                      const std::vector<std::string>& buttonTitles);
    // A pop-up button of the titles with the first item titled defaultTitle selected, when there is one.
    static std::shared_ptr<appkit::NSPopUpButton> alertViewPopupButton(
        const std::vector<std::string>& titles, const std::optional<std::string>& defaultTitle,
        appkit::NSRect frame);
};

// The height of the window's frame above its content rectangle.
appkit::CGFloat titleBarHeight(const appkit::NSWindow& window);
// Centres the window on its own screen (that screen's origin included); nothing without a screen.
void positionCenter(appkit::NSWindow& window);
// The same, with the window's bottom at two thirds of the screen's free height.
void positionCenterOn2ThirdsUp(appkit::NSWindow& window);
// Half the screen's free width and height (screen size minus window size); 0 without a screen.
appkit::CGFloat xCentered(const appkit::NSWindow& window);
appkit::CGFloat yCentered(const appkit::NSWindow& window);

struct NSWindowMembers {
    // The number of the frontmost window under the mouse, or 0.
    static long windowNumberAtMouseLocation();
};

}  // namespace kq
