// Binary property lists come from settings and composition files: any bytes must read or be refused,
// never crash nor expand past the reader's limits (a small multiple of the input's size); what reads
// must be written again and read back the same.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/BinaryPropertyListReader.h"
#include "foundation/PropertyList.h"

namespace {

using foundation::BinaryPropertyListReader;
using foundation::Value;

// The values of the expanded tree, counting no further than `limit`.
std::size_t countValues(const Value& value, std::size_t limit) {
    std::size_t total = 1;
    if (const auto* array = value.array()) {
        for (const auto& item : *array) {
            if (total > limit) break;
            total += countValues(item, limit - total);
        }
    } else if (const auto* dictionary = value.dictionary()) {
        for (const auto& [key, item] : *dictionary) {
            if (total > limit) break;
            total += countValues(item, limit - total);
        }
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto value = BinaryPropertyListReader::read(bytes, &reason);
    if (!value) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    const std::size_t allowed =
        std::min(BinaryPropertyListReader::maximumValues, BinaryPropertyListReader::maximumExpansion * size);
    if (countValues(*value, allowed) > allowed) __builtin_trap();
    // As a file's tree (dates in whole seconds, no nulls): whatever reads can be written again, and
    // binary() itself checks that what it wrote reads back the same.
    auto tree = foundation::PropertyList::parse(bytes, &reason);
    if (!tree) return 0;
    if (!tree->binary(&reason)) __builtin_trap();
    return 0;
}
