#pragma once

#include <memory>
#include <string>

#include "foundation/NSAppleEventDescriptor.h"
#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"
#include "scripting/SBApplicationBackend.h"

namespace scripting {

// Apple event error codes the scripting bridge reports.
inline constexpr long procNotFound = -600;       // the application is not running
inline constexpr long connectionInvalid = -609;  // the connection to the application is gone
inline constexpr long eventNotHandled = -1708;   // the application has no handler for the event

// The delegate hears of every event that failed; its answer becomes the event's result.
class SBApplicationDelegate {
public:
    virtual ~SBApplicationDelegate() = default;
    virtual foundation::Value eventDidFail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event,
                                           const std::shared_ptr<foundation::NSError>& error) = 0;
};

// A scriptable application named by its bundle identifier. Making one neither starts the application
// nor waits for it; every request finds the application's backend anew, so an application that starts
// or quits later is seen at the next request.
class SBApplication : public foundation::NSObject {
public:
    explicit SBApplication(std::string bundleIdentifier);
    static std::shared_ptr<SBApplication> applicationWithBundleIdentifier(
        const std::string& bundleIdentifier);

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    // True while a backend is registered for the identifier and says it runs. Asks no event.
    bool isRunning() const;

    // Held weakly, as the platform does.
    std::shared_ptr<SBApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SBApplicationDelegate>& delegate) { delegate_ = delegate; }

    // Sends the event and waits for the reply. An application that does not run fails the event with
    // procNotFound (it is not started). A failed event goes to the delegate, whose answer is returned;
    // without a delegate the result is nil.
    foundation::Value sendEvent(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event);
    // Reads one property of the application object ('core'/'getd' with the property as direct object).
    foundation::Value propertyWithCode(foundation::FourCharCode propertyCode);

    std::string description() const override;

    // The backend registry, shared by the process; safe from any thread.
    static void registerBackend(const std::string& bundleIdentifier,
                                std::shared_ptr<SBApplicationBackend> backend);
    // Removes the identifier's backend; with `backend` given, only when it is the one registered.
    static void unregisterBackend(const std::string& bundleIdentifier,
                                  const SBApplicationBackend* backend = nullptr);
    static std::shared_ptr<SBApplicationBackend> backendForBundleIdentifier(
        const std::string& bundleIdentifier);

private:
    foundation::Value fail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event,
                           const std::shared_ptr<foundation::NSError>& error);

    std::string bundleIdentifier_;
    std::weak_ptr<SBApplicationDelegate> delegate_;
};

}  // namespace scripting
