/*
 * Assembles binary property lists from encoded objects: header, objects, offset table and trailer,
 * with the numbers big-endian.
 */
#include "support/HostileInputs.h"

#include <cstdint>

namespace orvex::test {

namespace {

void appendBigEndian(std::string& out, std::uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

std::string binaryList(const std::vector<std::string>& objects, int referenceWidth) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::size_t table = out.size();
    // The entry width of 4 must match the offset size written in the trailer.
    for (auto offset : offsets) appendBigEndian(out, offset, 4);
    // The trailer is 32 bytes: 6 of padding, two sizes, then the object count, top object index
    // and table position.
    out += std::string(6, '\0');
    out += static_cast<char>(4);
    out += static_cast<char>(referenceWidth);
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
}

std::string exponentialBinaryList() {
    constexpr int levels = 40;
    std::vector<std::string> objects;
    // 0xA2 marks an array of two. Object 39 refers to object 40, the integer 1 added after the
    // loop.
    for (int i = 0; i < levels; ++i)
        objects.push_back({'\xA2', static_cast<char>(i + 1), static_cast<char>(i + 1)});
    objects.push_back({'\x10', '\x01'});
    return binaryList(objects);
}

}  // namespace orvex::test
