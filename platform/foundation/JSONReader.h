#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Value.h"

namespace foundation {

// The JSON readers behind NSJSONSerialization. The fast one (simdjson) reads every document whose
// numbers fit 64 bits; the general one (nlohmann) also reads the rest (integers beyond 64 bits become
// the double kind). Both give the same values: objects as dictionaries (a repeated key keeps its last
// value), arrays, texts, integers (signed, or unsigned above the signed range), doubles, booleans and
// Value::null(); nesting is bounded.
class JSONReader {
public:
    enum class Status { Success, NumberOutOfRange, Invalid };
    static constexpr int kMaximumDepth = 1024;

    static Status readFast(const std::uint8_t* bytes, std::size_t length, Value& out);
    static Status readGeneral(const std::uint8_t* bytes, std::size_t length, Value& out);
};

}  // namespace foundation
