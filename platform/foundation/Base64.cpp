#include "foundation/Base64.h"

#include <array>

namespace foundation {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks a character outside the alphabet: any table entry at or above it fails the whole group.
constexpr std::uint32_t kInvalid = 0x01000000;

constexpr int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// One table per position in a group of four: each entry holds its six bits already moved to where they
// land in the three output bytes (byte 0 lowest), so a group decodes with four loads and three ORs.
template <int Position>
constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        int v = sextet(static_cast<unsigned char>(c));
        if (v < 0) {
            table[c] = kInvalid;
            continue;
        }
        auto u = static_cast<std::uint32_t>(v);
        if constexpr (Position == 0) table[c] = u << 2;
        if constexpr (Position == 1) table[c] = (u >> 4) | ((u & 0x0F) << 12);
        if constexpr (Position == 2) table[c] = ((u >> 2) << 8) | ((u & 0x03) << 22);
        if constexpr (Position == 3) table[c] = u << 16;
    }
    return table;
}

constexpr auto kD0 = makeTable<0>();
constexpr auto kD1 = makeTable<1>();
constexpr auto kD2 = makeTable<2>();
constexpr auto kD3 = makeTable<3>();

inline std::uint32_t group(const unsigned char* p) {
    return kD0[p[0]] | kD1[p[1]] | kD2[p[2]] | kD3[p[3]];
}

}  // namespace

std::string Base64::encode(const std::uint8_t* bytes, std::size_t length) {
    std::string out((length + 2) / 3 * 4, '\0');
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 0x3F];
        *o++ = kAlphabet[(v >> 6) & 0x3F];
        *o++ = kAlphabet[v & 0x3F];
    }
    if (std::size_t rest = length - i; rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 0x3F];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
        *o++ = '=';
    }
    return out;
}

std::optional<Base64::Bytes> Base64::decode(std::string_view text) {
    const std::size_t n = text.size();
    if (n % 4 != 0) return std::nullopt;
    if (n == 0) return Bytes{};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t padding = p[n - 1] == '=' ? (p[n - 2] == '=' ? 2 : 1) : 0;
    Bytes out(n / 4 * 3 - padding);
    std::uint8_t* o = out.data();

    // Every group but the last is four alphabet characters; OR-ing the groups' entries lets one check
    // after the loop catch a stray character anywhere.
    std::uint32_t seen = 0;
    const std::size_t fullGroups = n / 4 - 1;
    for (std::size_t g = 0; g < fullGroups; ++g, p += 4, o += 3) {
        std::uint32_t v = group(p);
        seen |= v;
        o[0] = static_cast<std::uint8_t>(v);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v >> 16);
    }
    if (seen >= kInvalid) return std::nullopt;

    // Padding decodes as zero bits, which the shorter output then drops.
    const unsigned char zero = 'A';
    const unsigned char last[4] = {p[0], p[1], padding == 2 ? zero : p[2], padding >= 1 ? zero : p[3]};
    std::uint32_t v = group(last);
    if (v >= kInvalid) return std::nullopt;
    o[0] = static_cast<std::uint8_t>(v);
    if (padding < 2) o[1] = static_cast<std::uint8_t>(v >> 8);
    if (padding < 1) o[2] = static_cast<std::uint8_t>(v >> 16);
    return out;
}

std::optional<Base64::Bytes> Base64::decodeIgnoringUnknownCharacters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '=' || sextet(c) >= 0) kept += static_cast<char>(c);
    }
    return decode(kept);
}

}  // namespace foundation
