#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/NSAppleEventDescriptor.h"
#include "scripting/SBApplication.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// Our declaration of the music players' scripting interface: the application properties the bridge
// reads. iTunes and Music publish the same codes for them.
inline constexpr foundation::FourCharCode kPlayerPropertyPlayerState = foundation::fourCharCode("pPlS");
inline constexpr foundation::FourCharCode kPlayerPropertyCurrentTrack = foundation::fourCharCode("pTrk");
inline constexpr foundation::FourCharCode kPlayerPropertyPlayerPosition = foundation::fourCharCode("pPos");

// Reads through one application object; a missing object or a failed read gives zero or nil.
std::uint32_t readPlayerState(const std::shared_ptr<SBApplication>& application);
std::shared_ptr<iTunesTrack> readCurrentTrack(const std::shared_ptr<SBApplication>& application);
double readPlayerPosition(const std::shared_ptr<SBApplication>& application);

// The bundle identifier of the system music player: Music from macOS 10.15 on, iTunes before.
std::string musicPlayerBundleIdentifier();

}  // namespace scripting
