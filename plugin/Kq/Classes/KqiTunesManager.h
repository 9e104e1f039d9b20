#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Kq/Classes/MusicPlayerObserver.h"
#include "appkit/NSImage.h"
#include "foundation/NSAppleEventDescriptor.h"
#include "foundation/NSError.h"
#include "foundation/NSNotification.h"
#include "foundation/Value.h"
#include "scripting/ITLibrary.h"
#include "scripting/MusicAppApplication.h"
#include "scripting/SBApplication.h"
#include "scripting/iTunesApplication.h"
#include "scripting/iTunesTrack.h"

// The process-wide client of the system music player, used before macOS 10.14: it listens to the
// player's distributed notification, reads the player state through scripting when one arrives and
// tells its observers what happened. It talks to Music from macOS 10.15 on and to iTunes before.
// Main thread: notifications arrive on the main run loop and its delayed requests run there.
class KqiTunesManager : public foundation::NSObject, public scripting::SBApplicationDelegate {
public:
    // The shared bridge, made on the first call (once, thread-safe) and kept for the life of the process.
    static std::shared_ptr<KqiTunesManager> shared();

    KqiTunesManager() = default;
    // Creation: observers and errors start empty, `load` runs and the music library is opened. Call it
    // once on a bridge owned by a shared_ptr; returns the bridge.
    std::shared_ptr<KqiTunesManager> init();
    // Makes the application object and registers for the player notification; each call does both again.
    void load();

    // Stored properties.
    std::shared_ptr<scripting::SBApplication> _iTunes() const { return iTunes_.load(); }
    void set_iTunes(std::shared_ptr<scripting::SBApplication> application) {
        iTunes_.store(std::move(application));
    }
    std::shared_ptr<scripting::ITLibrary> lib() const { return lib_.load(); }
    const foundation::Value::Dictionary& errors() const { return errors_; }
    const std::vector<std::shared_ptr<MusicPlayerObserver>>& observers() const { return observers_; }

    // Derived properties, computed at every read.
    bool isAppAvailableiTunes() const;
    bool isAppAvailableMusic() const;
    std::string bundleIDiTunesMusic() const;
    scripting::iTunesApplication iTunesApp() const;
    scripting::MusicAppApplication musicApp() const;
    std::shared_ptr<scripting::SBApplication> sbApp() const;
    bool isRunning() const;
    // These ask the player without testing whether it runs.
    bool isPlayingState() const;
    bool isPausedState() const;
    bool isStoppedState() const;
    float playerPosition() const;

    // Observers, in the order added; the same one may be added more than once.
    void addObserver(std::shared_ptr<MusicPlayerObserver> observer);
    // Removes every entry of the observer.
    void removeObserver(const std::shared_ptr<MusicPlayerObserver>& observer);

    void allDistributedNotifications(const foundation::NSNotification& notification);
    void updateiTunesInfo();
    void checkIfiTunesDidClose();
    void itunesDidClose();
    void clearSongIDWithArtworkCount(const foundation::Value& count);
    // The player's current-track scripting object while it runs; nil otherwise.
    foundation::Value currentTrack() const;
    bool isARunningApplication() const;
    // Logs the running state ten times a second from now on.
    void logiTunesStatus();
    // SBApplicationDelegate: a connection found invalid means the player has gone. Answers nil.
    foundation::Value eventDidFail(const std::shared_ptr<foundation::NSAppleEventDescriptor>& event,
                                   const std::shared_ptr<foundation::NSError>& error) override;
    void clearSongID();
    // Detaches the bridge: no application object, no observers, no notification registration.
    void cleanup();
    void removeObservers();

    // Track and artwork.
    foundation::Value currentTrackiTunes() const;
    foundation::Value currentTrackMusic() const;
    // The class method `currentTrack`: the shared bridge's current track, without testing whether the
    // player runs.
    static foundation::Value sharedCurrentTrack();
    // The first artwork of the shared bridge's current track as an image, or nullptr.
    static std::shared_ptr<appkit::NSImage> trackArtwork();
    // The artwork as an image, read as the player of this system gives it; nullptr when it has none.
    std::shared_ptr<appkit::NSImage> trackToImage(
        const std::shared_ptr<scripting::iTunesArtwork>& artwork) const;
    // From the artwork's raw data.
    std::shared_ptr<appkit::NSImage> trackToImageForiTunes(
        const std::shared_ptr<scripting::iTunesArtwork>& artwork) const;
    // From the artwork's image-typed `data` (a raw descriptor's bytes are decoded); from its raw data
    // before macOS 10.15. A reply that raises is logged and gives nullptr.
    std::shared_ptr<appkit::NSImage> trackToImageForMusic(
        const std::shared_ptr<scripting::iTunesArtwork>& artwork) const;

private:
    std::shared_ptr<KqiTunesManager> self();
    // A delayed message to the bridge on the current run loop; the pending request holds the bridge.
    void performAfterDelay(double delay, void (KqiTunesManager::*selector)());
    template <class Message>
    void sendToObservers(Message message) const;

    std::atomic<std::shared_ptr<scripting::SBApplication>> iTunes_;
    std::atomic<std::shared_ptr<scripting::ITLibrary>> lib_;
    foundation::Value::Dictionary errors_;
    std::vector<std::shared_ptr<MusicPlayerObserver>> observers_;
};
