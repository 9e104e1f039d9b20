#include "scripting/PlayerProperties.h"

namespace scripting {

std::uint32_t readPlayerState(const std::shared_ptr<SBApplication>& application) {
    if (!application) return 0;
    auto code = application->propertyWithCode(kPlayerPropertyPlayerState).integer();
    return code ? static_cast<std::uint32_t>(*code) : 0;
}

std::shared_ptr<iTunesTrack> readCurrentTrack(const std::shared_ptr<SBApplication>& application) {
    if (!application) return nullptr;
    return application->propertyWithCode(kPlayerPropertyCurrentTrack).objectAs<iTunesTrack>();
}

double readPlayerPosition(const std::shared_ptr<SBApplication>& application) {
    if (!application) return 0.0;
    return application->propertyWithCode(kPlayerPropertyPlayerPosition).number().value_or(0.0);
}

}  // namespace scripting
