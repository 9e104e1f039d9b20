/*
 * Holds the identity of one running application and formats it for logs.
 */
#include "appkit/NSRunningApplication.h"

namespace appkit {

NSRunningApplication::NSRunningApplication(std::optional<std::string> bundleIdentifier,
                                           std::string localizedName, int processIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier)),
      localizedName_(std::move(localizedName)),
      processIdentifier_(processIdentifier) {}

std::string NSRunningApplication::description() const {
    // A missing bundle identifier prints as "(null)", for example "<NSRunningApplication: Editor
    // ((null) - 42)>".
    return "<NSRunningApplication: " + localizedName_ + " (" + bundleIdentifier_.value_or("(null)") + " - " +
           std::to_string(processIdentifier_) + ")>";
}

}  // namespace appkit
