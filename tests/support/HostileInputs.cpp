#include "support/HostileInputs.h"

#include <cstdint>
#include <vector>

namespace orvex::test {

std::string exponentialBinaryList() {
    constexpr int levels = 40;
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (int i = 0; i <= levels; ++i) {
        offsets.push_back(out.size());
        if (i < levels) {
            out += {'\xA2', static_cast<char>(i + 1), static_cast<char>(i + 1)};
        } else {
            out += {'\x10', '\x01'};
        }
    }
    const std::size_t table = out.size();
    for (auto offset : offsets) out += {static_cast<char>(offset >> 8), static_cast<char>(offset & 0xFF)};
    out += std::string(6, '\0') + "\x02\x01";
    for (std::uint64_t field : {std::uint64_t(levels + 1), std::uint64_t(0), std::uint64_t(table)}) {
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((field >> shift) & 0xFF);
    }
    return out;
}

}  // namespace orvex::test
