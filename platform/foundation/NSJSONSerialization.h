#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/NSError.h"
#include "foundation/Value.h"

namespace foundation {

enum NSJSONReadingOptions : unsigned long { NSJSONReadingFragmentsAllowed = 1 << 2 };
enum NSJSONWritingOptions : unsigned long {
    NSJSONWritingFragmentsAllowed = 1 << 2,
    NSJSONWritingWithoutEscapingSlashes = 1 << 3,
};

// JSON text to values and back, as the platform's serializer reads and writes them.
class NSJSONSerialization {
public:
    // UTF-8 JSON (a leading byte-order mark is skipped) to a value: objects become dictionaries, arrays
    // arrays, strings texts, integral numbers the integer kind (the unsigned kind from 2^63 to
    // 2^64 - 1, the double kind beyond), other numbers the double kind, true/false the boolean kind,
    // null Value::null(). Without NSJSONReadingFragmentsAllowed the top level must be an object or an
    // array. On failure: nil, and *error (when given) is set to the platform's parse error
    // (NSCocoaErrorDomain, 3840).
    static Value JSONObjectWithData(const std::uint8_t* bytes, std::size_t length, unsigned long options,
                                    std::shared_ptr<NSError>* error);
    static Value JSONObjectWithData(const Value::Bytes& data, unsigned long options,
                                    std::shared_ptr<NSError>* error) {
        return JSONObjectWithData(data.data(), data.size(), options, error);
    }

    // Compact UTF-8 JSON of a value: nil and null become null, "/" is written as "\/" unless
    // NSJSONWritingWithoutEscapingSlashes. Without NSJSONWritingFragmentsAllowed the top level must be
    // a dictionary or an array. Values JSON cannot hold (NaN, infinities, data, dates, other objects,
    // texts that are not UTF-8) give nullopt and *error.
    static std::optional<Value::Bytes> dataWithJSONObject(const Value& value, unsigned long options,
                                                          std::shared_ptr<NSError>* error);
    // The same JSON as UTF-8 text, for a caller that hands it on as a string.
    static std::optional<std::string> stringWithJSONObject(const Value& value, unsigned long options,
                                                           std::shared_ptr<NSError>* error);
};

}  // namespace foundation
