/*
 * Turns property requests to one application object into plain C++ values, with zero or null
 * standing for an answer that can't be had.
 */
#include "scripting/PlayerProperties.h"

#include "foundation/NSProcessInfo.h"

namespace scripting {

std::uint32_t readPlayerState(const std::shared_ptr<SBApplication>& application) {
    if (!application) return 0;
    auto code = application->propertyWithCode(kPlayerPropertyPlayerState).integer();
    // 0 is none of the player state codes, so it stays distinct from stopped, which is 'kPSS'.
    return code ? static_cast<std::uint32_t>(*code) : 0;
}

std::shared_ptr<iTunesTrack> readCurrentTrack(const std::shared_ptr<SBApplication>& application) {
    if (!application) return nullptr;
    return application->propertyWithCode(kPlayerPropertyCurrentTrack).objectAs<iTunesTrack>();
}

double readPlayerPosition(const std::shared_ptr<SBApplication>& application) {
    if (!application) return 0.0;
    // A failed read looks the same as a track at its very start.
    return application->propertyWithCode(kPlayerPropertyPlayerPosition).number().value_or(0.0);
}

std::string musicPlayerBundleIdentifier() {
    bool music = foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 15, 0});
    return music ? "com.apple.Music" : "com.apple.iTunes";
}

}  // namespace scripting
