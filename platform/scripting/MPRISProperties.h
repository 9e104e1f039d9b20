#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "scripting/MPRISPlayerSnapshot.h"

typedef struct _GVariant GVariant;

namespace scripting {

// Reads what a player sends on the bus, leniently: players differ in the types they give (an artist
// as one text or a list, a track number as any integer or a double). A value of no usable type stays
// absent; nothing a player sends can make the reader fail.
class MPRISProperties {
public:
    // Applies the player properties of an a{sv} (PlaybackStatus, Metadata, Position, Rate) to the snapshot.
    static void apply(GVariant* properties, MPRISPlayerSnapshot& snapshot);
    // The same from the a{sv} in its serialized form, as it travels; false when the bytes are not one.
    static bool applySerialized(const std::uint8_t* bytes, std::size_t size, MPRISPlayerSnapshot& snapshot);
    static MPRISPlayerSnapshot::Metadata metadata(GVariant* value);
    // A text, or a list of texts joined with ", ".
    static std::optional<std::string> text(GVariant* value);
    // Any integer type; a whole-number double within range.
    static std::optional<long long> integer(GVariant* value);
    static std::optional<double> number(GVariant* value);
};

}  // namespace scripting
