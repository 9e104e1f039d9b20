#pragma once

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace foundation {

// Writes a value in the binary property-list format, version 1.0 ("bplist00"), as the platform's
// serialisation does: every value one object, dates as 64-bit floats of seconds since 2001 (so any
// date goes in exactly), texts as ASCII or big-endian UTF-16, integers in the fewest bytes that
// hold them. BinaryPropertyListReader reads it back.
class BinaryPropertyListWriter {
public:
    // The list whose top object is `value`; nullopt with a reason when the value holds something a
    // property list cannot (see PropertyList::problemWithValue; every date is fine here).
    static std::optional<std::string> write(const Value& value, std::string* reason);
};

}  // namespace foundation
