/*
 * Bridges the system's music player to registered observers. A distributed notification from the
 * player acts mainly as a trigger: the bridge then asks the player by scripting for its state and
 * track and tells every observer what it found. The system version decides once, in a single test,
 * between iTunes and Music, and the bundle identifier, notification name and scripting wrapper
 * follow from it. Delayed calls on the main run loop repeat or recheck where the state may still
 * change. init() must run before use, and cleanup() undoes its connections.
 */
#include "Kq/Classes/KqiTunesManager.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>

#include "appkit/NSWorkspace.h"
#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSException.h"
#include "foundation/NSProcessInfo.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"

using foundation::Value;

std::shared_ptr<KqiTunesManager> KqiTunesManager::shared() {
    static std::once_flag once;
    // Never destroyed: the bridge lives until the process ends.
    static std::shared_ptr<KqiTunesManager>* instance;
    std::call_once(once, [] {
        // Built in two steps because init() needs shared_from_this(), which works only once a
        // shared pointer owns the object.
        instance = new std::shared_ptr<KqiTunesManager>(std::make_shared<KqiTunesManager>()->init());
    });
    return *instance;
}

std::shared_ptr<KqiTunesManager> KqiTunesManager::init() {
    observers_.clear();
    errors_.clear();
    load();
    std::shared_ptr<foundation::NSError> error;
    lib_.store(scripting::ITLibrary::libraryWithAPIVersion("1.0", &error));
    // A library that fails to load is only logged; the bridge is still returned, since player
    // control does not depend on it.
    if (error) foundation::NSLog("Error loading ITLibrary %@", {error->description()});
    return self();
}

// Connects both ways in which the player is heard: the delegate, through which eventDidFail()
// learns of failed events, and the notification, named for example com.apple.Music.playerInfo.
void KqiTunesManager::load() {
    auto application = scripting::SBApplication::applicationWithBundleIdentifier(bundleIDiTunesMusic());
    iTunes_.store(application);
    application->setDelegate(self());
    foundation::NSDistributedNotificationCenter::defaultCenter()->addObserver(
        self(), &KqiTunesManager::allDistributedNotifications, bundleIDiTunesMusic() + ".playerInfo",
        Value());
}

std::shared_ptr<KqiTunesManager> KqiTunesManager::self() {
    return std::static_pointer_cast<KqiTunesManager>(shared_from_this());
}

// The scheduled block holds a shared pointer to the bridge, so the bridge stays alive until the
// call has run.
void KqiTunesManager::performAfterDelay(double delay, void (KqiTunesManager::*selector)()) {
    foundation::NSRunLoop::mainRunLoop().schedule(
        delay, [bridge = self(), selector] { ((*bridge).*selector)(); }, this);
}

// The copied list shares ownership, so an observer removed by another one midway stays alive and
// is still told in this round.
template <class Message>
void KqiTunesManager::sendToObservers(Message message) const {
    // A copy: an observer may add or remove observers while it is told.
    const auto observers = observers_;
    for (const auto& observer : observers) message(*observer);
}

bool KqiTunesManager::isAppAvailableiTunes() const {
    // The one version test on which the choice of player rests: 10.14.6 gives iTunes, 10.15.0
    // gives Music. isAppAvailableMusic() is its negation, so exactly one of the two holds.
    return !foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 15, 0});
}

bool KqiTunesManager::isAppAvailableMusic() const {
    return !isAppAvailableiTunes();
}

std::string KqiTunesManager::bundleIDiTunesMusic() const {
    return isAppAvailableMusic() ? "com.apple.Music" : "com.apple.iTunes";
}

// This and musicApp() wrap the same application object; only the wrapper type differs, so pick the
// one that fits the system version.
scripting::iTunesApplication KqiTunesManager::iTunesApp() const {
    return scripting::iTunesApplication(_iTunes());
}

scripting::MusicAppApplication KqiTunesManager::musicApp() const {
    return scripting::MusicAppApplication(_iTunes());
}

std::shared_ptr<scripting::SBApplication> KqiTunesManager::sbApp() const {
    return _iTunes();
}

bool KqiTunesManager::isRunning() const {
    auto application = _iTunes();
    // Without an application object, as after cleanup(), the player counts as not running.
    return application && application->isRunning();
}

namespace {
// Both players report their state with the same codes.
std::uint32_t playerStateOf(const KqiTunesManager& bridge) {
    // Because the codes agree, callers compare the result with the iTunes constants even when
    // Music answered.
    if (bridge.isAppAvailableMusic()) return bridge.musicApp().playerState();
    return bridge.iTunesApp().playerState();
}
}  // namespace

bool KqiTunesManager::isPlayingState() const {
    return playerStateOf(*this) == scripting::iTunesEPlSPlaying;
}

bool KqiTunesManager::isPausedState() const {
    return playerStateOf(*this) == scripting::iTunesEPlSPaused;
}

bool KqiTunesManager::isStoppedState() const {
    return playerStateOf(*this) == scripting::iTunesEPlSStopped;
}

float KqiTunesManager::playerPosition() const {
    double seconds = isAppAvailableMusic() ? musicApp().playerPosition() : iTunesApp().playerPosition();
    return static_cast<float>(seconds);
}

void KqiTunesManager::addObserver(std::shared_ptr<MusicPlayerObserver> observer) {
    // Null is ignored, but duplicates are not: an observer added twice is told twice, and one
    // removeObserver() call takes out both entries.
    if (observer) observers_.push_back(std::move(observer));
}

void KqiTunesManager::removeObserver(const std::shared_ptr<MusicPlayerObserver>& observer) {
    std::erase(observers_, observer);
}

void KqiTunesManager::allDistributedNotifications(const foundation::NSNotification& notification) {
    const Value object = notification.object();
    const std::string name = notification.name();
    const Value userInfo = notification.userInfo();
    // Drops notifications whose object is not the player itself, for example anything other than
    // com.apple.Music.player on 10.15.
    if (object != Value(bundleIDiTunesMusic() + ".player")) return;

    // A reported pause schedules a second update one second later, on top of the immediate one
    // below, so observers can hear of the same pause twice.
    const Value playerState = userInfo["Player State"];
    const Value artworkCount = userInfo["Artwork Count"];
    // The notification's own state is trusted only for a pause; the rest comes from scripting.
    if (playerState == Value("Paused")) performAfterDelay(1.0, &KqiTunesManager::updateiTunesInfo);

    if (isRunning()) {
        // Sent before the update, so observers can drop the old song before trackChanged() brings
        // the new one.
        if (name == bundleIDiTunesMusic() + ".playerInfo") clearSongIDWithArtworkCount(artworkCount);
        updateiTunesInfo();
    } else {
        itunesDidClose();
    }
}

void KqiTunesManager::updateiTunesInfo() {
    // Tested afresh because this method also runs from delayed calls, by which time the player may
    // have quit.
    if (!isRunning()) {
        itunesDidClose();
        return;
    }
    // The state is read once and the whole switch works on that value; the track comes from a
    // separate request and may be nil.
    const std::uint32_t state = playerStateOf(*this);
    const Value date = Value::date(foundation::NSRunLoop::mainRunLoop().clock()->date());
    const Value track = currentTrack();
    switch (state) {
        case scripting::iTunesEPlSPlaying:
            // Playing without a track tells the observers nothing.
            if (!track.isNil()) {
                const Value info(Value::Dictionary{{"TrackData", track}, {"Date", date}});
                sendToObservers([&](MusicPlayerObserver& o) { o.trackChanged(info); });
            }
            break;
        case scripting::iTunesEPlSPaused:
            // Looks again after 0.3 seconds, so a player that quits right after pausing is also
            // reported as closed.
            performAfterDelay(0.3, &KqiTunesManager::checkIfiTunesDidClose);
            sendToObservers([](MusicPlayerObserver& o) {
                // The pause and stop messages are optional for observers, so each one is asked
                // first; trackChanged() and itunesDidClose() are sent without asking.
                if (o.implementsPlayerDidPause()) o.playerDidPause();
            });
            break;
        case scripting::iTunesEPlSStopped:
            sendToObservers([](MusicPlayerObserver& o) {
                if (o.implementsPlayerDidStop()) o.playerDidStop();
            });
            break;
        // Seeking is neither reported nor polled.
        case scripting::iTunesEPlSFastForwarding:
        case scripting::iTunesEPlSRewinding:
            break;
        // Repeats every 0.3 seconds while the state matches no case, and ends with
        // itunesDidClose() if the player stops running.
        default:
            // A state the player has not settled on yet: ask again shortly.
            performAfterDelay(0.3, &KqiTunesManager::updateiTunesInfo);
            break;
    }
}

void KqiTunesManager::checkIfiTunesDidClose() {
    if (!isRunning()) itunesDidClose();
}

void KqiTunesManager::itunesDidClose() {
    sendToObservers([](MusicPlayerObserver& o) { o.itunesDidClose(); });
}

void KqiTunesManager::clearSongIDWithArtworkCount(const Value& count) {
    sendToObservers([&](MusicPlayerObserver& o) { o.clearSongIDWithArtworkCount(count); });
}

Value KqiTunesManager::currentTrack() const {
    // A player that is not running is never asked; nil stands for no track.
    if (!isRunning()) return {};
    return Value(isAppAvailableiTunes() ? iTunesApp().currentTrack() : musicApp().currentTrack());
}

// Searches the workspace's list by bundle identifier instead of using the scripting object, so it
// still answers after cleanup(). Applications without an identifier are passed over.
bool KqiTunesManager::isARunningApplication() const {
    const std::string bundleID = bundleIDiTunesMusic();
    bool found = false;
    for (const auto& application : appkit::NSWorkspace::sharedWorkspace()->runningApplications()) {
        const auto& identifier = application->bundleIdentifier();
        if (identifier && *identifier == bundleID) found = true;
    }
    return found;
}

// Reschedules itself every 0.1 seconds with no stop condition, and each pending call keeps the
// bridge alive; cleanup() does not end it.
void KqiTunesManager::logiTunesStatus() {
    foundation::NSLog(isRunning() ? "is running" : "is NOT running");
    performAfterDelay(0.1, &KqiTunesManager::logiTunesStatus);
}

Value KqiTunesManager::eventDidFail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& /*event*/,
                                    const std::shared_ptr<foundation::NSError>& error) {
    if (error && error->code() == scripting::connectionInvalid) {
        // Only a lost connection counts as the player closing. The zero delay tells the observers
        // from the run loop and not from inside the failing event.
        performAfterDelay(0.0, &KqiTunesManager::itunesDidClose);
    }
    return {};
}

void KqiTunesManager::clearSongID() {}

// The delegate is detached while the application object can still be reached. A delayed update
// still pending afterwards finds no application and no observers, so it has no effect.
void KqiTunesManager::cleanup() {
    if (auto application = _iTunes()) application->setDelegate(nullptr);
    set_iTunes(nullptr);
    observers_.clear();
    removeObservers();
}

// Ends the bridge's own subscription to distributed notifications. The list in observers_ is
// untouched, which is why cleanup() clears that separately.
void KqiTunesManager::removeObservers() {
    foundation::NSDistributedNotificationCenter::defaultCenter()->removeObserver(this);
}

// Uses the iTunes wrapper whatever the system version, as currentTrackMusic() does with the Music
// one; currentTrack() chooses between them.
Value KqiTunesManager::currentTrackiTunes() const {
    if (!isRunning()) return {};
    return Value(iTunesApp().currentTrack());
}

Value KqiTunesManager::currentTrackMusic() const {
    if (!isRunning()) return {};
    return Value(musicApp().currentTrack());
}

// Static, so it goes through shared(), and the first call may build the bridge and connect it to
// the player.
Value KqiTunesManager::sharedCurrentTrack() {
    auto bridge = shared();
    return Value(bridge->isAppAvailableiTunes() ? bridge->iTunesApp().currentTrack()
                                                : bridge->musicApp().currentTrack());
}

std::shared_ptr<appkit::NSImage> KqiTunesManager::trackArtwork() {
    auto bridge = shared();
    auto track = sharedCurrentTrack().objectAs<scripting::iTunesTrack>();
    // Only the first artwork is used; no track or an empty list gives no image.
    if (!track || track->artworks.empty()) return nullptr;
    return bridge->trackToImage(track->artworks.front());
}

std::shared_ptr<appkit::NSImage> KqiTunesManager::trackToImage(
    const std::shared_ptr<scripting::iTunesArtwork>& artwork) const {
    return isAppAvailableMusic() ? trackToImageForMusic(artwork) : trackToImageForiTunes(artwork);
}

std::shared_ptr<appkit::NSImage> KqiTunesManager::trackToImageForiTunes(
    const std::shared_ptr<scripting::iTunesArtwork>& artwork) const {
    auto bytes = artwork ? artwork->rawData().bytes() : nullptr;
    return bytes ? appkit::NSImage::initWithData(*bytes) : nullptr;
}

std::shared_ptr<appkit::NSImage> KqiTunesManager::trackToImageForMusic(
    const std::shared_ptr<scripting::iTunesArtwork>& artwork) const {
    // A direct call on a system with iTunes is sent to the matching reader, so this method works
    // with either player.
    if (!isAppAvailableMusic()) return trackToImageForiTunes(artwork);
    if (!artwork) return nullptr;
    // An NSException raised while reading the artwork is logged and becomes a missing image;
    // exceptions of other types pass through to the caller.
    try {
        const Value data = artwork->data();
        const foundation::NSObject* object = data.object().get();
        // Music declares `data` as an image, yet may hand back the raw reply instead; only that exact
        // class counts, as the class name is compared.
        if (object && typeid(*object) == typeid(foundation::NSAppleEventDescriptor)) {
            auto descriptor = artwork->data().objectAs<foundation::NSAppleEventDescriptor>();
            return descriptor ? appkit::NSImage::initWithData(descriptor->data()) : nullptr;
        }
        return data.objectAs<appkit::NSImage>();
    } catch (const foundation::NSException& exception) {
        foundation::NSLog("Exception : %@", {exception.description()});
        return nullptr;
    }
}
