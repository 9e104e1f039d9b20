#pragma once

#include <memory>
#include <vector>

#include "Kq/Classes/MusicPlayerObserver.h"
#include "foundation/Value.h"

// The process-wide client of the system music player, used before macOS 10.14.
class KqiTunesManager : public foundation::NSObject {
public:
    static std::shared_ptr<KqiTunesManager> shared();

    void addObserver(std::shared_ptr<MusicPlayerObserver> observer);
    void removeObserver(const std::shared_ptr<MusicPlayerObserver>& observer);
    bool isRunning() const;
    bool isPlayingState() const;
    // The player's current-track scripting object while it runs; nil otherwise.
    foundation::Value currentTrack() const;

private:
    std::vector<std::shared_ptr<MusicPlayerObserver>> observers_;
};
