/*
 * Routes scripting events to the backend registered for a bundle identifier. propertyWithCode()
 * builds a get-data event for sendEvent(), which looks up the backend, lets it answer and passes
 * failures through fail() to the delegate. The registry is one map behind one mutex for the whole
 * process, and backends are asked only after the lookup has released the lock, so they may use the
 * registry themselves.
 */
#include "scripting/SBApplication.h"

#include <map>
#include <mutex>

namespace scripting {

namespace {
std::mutex& registryMutex() {
    // Never freed, as with the map below, so both stay usable while static objects are destroyed
    // at exit.
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::map<std::string, std::shared_ptr<SBApplicationBackend>>& registry() {
    static auto* backends = new std::map<std::string, std::shared_ptr<SBApplicationBackend>>();
    return *backends;
}
}  // namespace

SBApplication::SBApplication(std::string bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}

std::shared_ptr<SBApplication> SBApplication::applicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
    return std::make_shared<SBApplication>(bundleIdentifier);
}

bool SBApplication::isRunning() const {
    auto backend = backendForBundleIdentifier(bundleIdentifier_);
    return backend && backend->isRunning();
}

foundation::Value SBApplication::sendEvent(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event) {
    // One lookup serves both the running check and the event, and the shared pointer keeps the
    // backend alive if it is unregistered meanwhile.
    auto backend = backendForBundleIdentifier(bundleIdentifier_);
    if (!backend || !backend->isRunning()) {
        return fail(event,
                    std::make_shared<foundation::NSError>(foundation::NSOSStatusErrorDomain, procNotFound,
                                                          "The application isn't running."));
    }
    SBEventReply reply = backend->handleEvent(*event);
    // An error wins over any value given in the same reply.
    if (reply.error) return fail(event, reply.error);
    return reply.value;
}

foundation::Value SBApplication::propertyWithCode(foundation::FourCharCode propertyCode) {
    auto event = foundation::NSAppleEventDescriptor::appleEventWithEventClass(foundation::kAECoreSuite,
                                                                              foundation::kAEGetData);
    event->setParamDescriptor(foundation::NSAppleEventDescriptor::descriptorWithTypeCode(propertyCode),
                              foundation::keyDirectObject);
    return sendEvent(event);
}

foundation::Value SBApplication::fail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event,
                                      const std::shared_ptr<foundation::NSError>& error) {
    // The strong reference keeps the delegate alive during the callback; one that is already gone
    // counts as none.
    auto delegate = delegate_.lock();
    return delegate ? delegate->eventDidFail(event, error) : foundation::Value();
}

std::string SBApplication::description() const {
    return "<SBApplication: " + bundleIdentifier_ + ">";
}

void SBApplication::registerBackend(const std::string& bundleIdentifier,
                                    std::shared_ptr<SBApplicationBackend> backend) {
    std::lock_guard lock(registryMutex());
    if (backend) {
        // A backend already registered for the identifier is replaced.
        registry()[bundleIdentifier] = std::move(backend);
    } else {
        registry().erase(bundleIdentifier);
    }
}

void SBApplication::unregisterBackend(const std::string& bundleIdentifier,
                                      const SBApplicationBackend* backend) {
    // Locals are destroyed in reverse order, so this must be declared before the lock: a backend
    // whose destructor enters the registry would otherwise block on the mutex.
    std::shared_ptr<SBApplicationBackend> removed;  // released outside the lock
    std::lock_guard lock(registryMutex());
    auto it = registry().find(bundleIdentifier);
    // The identity test protects a successor: if B has replaced A, unregistering A leaves B in
    // place.
    if (it == registry().end() || (backend && it->second.get() != backend)) return;
    removed = std::move(it->second);
    registry().erase(it);
}

std::shared_ptr<SBApplicationBackend> SBApplication::backendForBundleIdentifier(
    const std::string& bundleIdentifier) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(bundleIdentifier);
    // The pointer is copied under the lock, so the caller's share outlasts a later removal of the
    // entry.
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace scripting
