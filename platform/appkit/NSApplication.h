#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"

namespace appkit {

class NSResponder;
class NSWindow;

using NSModalResponse = long;
inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;

// Bits of the application's occlusion state.
using NSApplicationOcclusionState = unsigned long;
inline constexpr NSApplicationOcclusionState NSApplicationOcclusionStateVisible = 1UL << 1;

// The application object: it delivers actions to their targets and keeps the sheets the host
// presents, so a sheet's controller can end its own sheet. Main thread only.
class NSApplication : public foundation::NSObject {
public:
    static std::shared_ptr<NSApplication> sharedApplication();

    using SheetDidEnd = std::function<void(NSModalResponse returnCode)>;
    // The host shows `sheet` over `docWindow` (which may be empty); `didEnd` runs when it is ended.
    // Beginning a sheet that is already shown replaces its handler.
    void beginSheet(std::shared_ptr<NSWindow> sheet, std::shared_ptr<NSWindow> docWindow, SheetDidEnd didEnd);
    // Ends a shown sheet with NSModalResponseStop, or the given code: its handler runs once, at once.
    // A window that is not shown as a sheet is left alone.
    void endSheet(const std::shared_ptr<NSWindow>& sheet);
    void endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse returnCode);
    bool isSheet(const std::shared_ptr<NSWindow>& window) const;

    // Sends the action to the target with the sender; false (and logged) when there is no target
    // or it does not implement the action.
    bool sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target,
                    const std::shared_ptr<foundation::NSObject>& sender);

    // Whether the application is the active one, and whether any of its windows can be seen; the host
    // tells (a screen saver on screen is visible and not active). Readable from any thread.
    bool isActive() const { return active_.load(); }
    void setActive(bool active) { active_.store(active); }
    NSApplicationOcclusionState occlusionState() const { return occlusion_.load(); }
    void setOcclusionState(NSApplicationOcclusionState state) { occlusion_.store(state); }

private:
    std::atomic<bool> active_{false};
    std::atomic<NSApplicationOcclusionState> occlusion_{NSApplicationOcclusionStateVisible};
    struct Sheet {
        std::shared_ptr<NSWindow> window;
        std::shared_ptr<NSWindow> docWindow;
        SheetDidEnd didEnd;
    };
    std::vector<Sheet> sheets_;
};

}  // namespace appkit
