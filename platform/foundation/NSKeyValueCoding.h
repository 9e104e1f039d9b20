#pragma once

#include <string>

#include "foundation/Value.h"

namespace foundation {

// Setting a property by its name (setValue:forKey:), as a nib loader connects outlets. Objects that
// can be connected answer true for the keys they know and false for every other key or a value of
// the wrong kind.
class NSKeyValueCoding {
public:
    virtual ~NSKeyValueCoding() = default;
    virtual bool setValue(const Value& value, const std::string& key) = 0;
};

}  // namespace foundation
