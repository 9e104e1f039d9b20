// Any text as a scripted player description: refused or loaded, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scripting/ScriptedPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto player = scripting::ScriptedPlayer::loadFromJSON(text, "/nonexistent-orvex-fuzz", &reason);
    if (!player && reason.empty()) __builtin_trap();
    return 0;
}
