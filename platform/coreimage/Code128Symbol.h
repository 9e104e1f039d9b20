#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace coreimage {

// A Code 128 symbol for ASCII bytes: its symbol values (start code, data in code sets A, B and C, check
// value, stop) and the widths of its bars and spaces in modules. Written here because Debian's libzint
// refuses messages of more than 60 symbol characters, which the symbology itself does not limit.
class Code128Symbol {
public:
    // None for no bytes or a byte outside ASCII.
    static std::optional<Code128Symbol> encode(const std::vector<std::uint8_t>& message);

    const std::vector<int>& values() const { return values_; }
    // Alternating bar and space widths, starting with a bar.
    std::vector<int> moduleWidths() const;
    int moduleCount() const;

private:
    explicit Code128Symbol(std::vector<int> values) : values_(std::move(values)) {}
    std::vector<int> values_;
};

}  // namespace coreimage
