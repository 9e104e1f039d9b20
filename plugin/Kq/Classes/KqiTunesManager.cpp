#include "Kq/Classes/KqiTunesManager.h"

#include <algorithm>
#include <mutex>

// The player connection itself comes later; until then the player never runs.
std::shared_ptr<KqiTunesManager> KqiTunesManager::shared() {
    static std::once_flag once;
    static std::shared_ptr<KqiTunesManager>* instance;
    std::call_once(once, [] { instance = new std::shared_ptr<KqiTunesManager>(new KqiTunesManager()); });
    return *instance;
}

void KqiTunesManager::addObserver(std::shared_ptr<MusicPlayerObserver> observer) {
    observers_.push_back(std::move(observer));
}

void KqiTunesManager::removeObserver(const std::shared_ptr<MusicPlayerObserver>& observer) {
    std::erase(observers_, observer);
}

bool KqiTunesManager::isRunning() const { return false; }
bool KqiTunesManager::isPlayingState() const { return false; }
foundation::Value KqiTunesManager::currentTrack() const { return {}; }
