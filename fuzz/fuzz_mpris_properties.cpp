// A desktop player's properties as they travel on the bus (a serialized a{sv}), read into a snapshot
// and turned into a track.
#include <cstddef>
#include <cstdint>

#include "scripting/MPRISProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scripting::MPRISPlayerSnapshot snapshot;
    if (scripting::MPRISProperties::applySerialized(data, size, snapshot)) {
        scripting::MPRISPlayerSnapshot::playerStateCode(snapshot.playbackStatus);
        snapshot.track(nullptr);
    }
    return 0;
}
