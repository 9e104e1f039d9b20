/*
 * Converts between UTF-8 text and the byte forms of seven encodings. dataUsingEncoding and
 * stringWithData pick the encoder or decoder for the requested encoding, and a conversion that
 * meets one bad sequence or character returns nothing rather than a partial result. On the way
 * out, input beyond plain ASCII goes through decodeUTF8, the strict gate that isValidUTF8 also
 * uses; on the way in, decodeUTF16 checks surrogate pairs for UTF-16 and for non-lossy ASCII
 * alike. nextUTF8Scalar is the lenient counterpart that replaces bad bytes and goes on. Nothing is
 * shared between calls.
 */
#include "foundation/NSStringEncoding.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/ASCII.h"

namespace foundation {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes one UTF-8 sequence at `i`; rejects overlong forms, surrogates and values past U+10FFFF.
std::optional<char32_t> decodeUTF8(std::string_view text, std::size_t& i) {
    // The index moves only on success, so after a failure `i` still points at the offending lead
    // byte. The caller ensures that `i` is below the text's size, since the lead byte is read
    // unchecked.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length;
    char32_t cp;
    // The lead byte's high bits give the sequence length and its low bits the first part of the
    // value. E2 82 AC starts with 0x2, becomes 0x82 after the second byte and 0x20AC after the
    // third.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        // A continuation byte (0x80 to 0xBF) cannot start a sequence, nor can 0xF8 and above.
        return std::nullopt;
    }
    // Must come before the loop, which reads the continuation bytes without a bounds check of its
    // own.
    if (i + length > text.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to
    // 0, below 0x80, so it is refused as overlong; ED A0 80 gives 0xD800 and is refused as a
    // surrogate.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += length;
    return cp;
}

// Writes one UTF-16 unit at `out`, moving past it.
inline void putUnit(std::uint8_t*& out, std::uint16_t unit, bool bigEndian) {
    // The high byte comes first in big-endian order and second in little-endian order. The caller
    // has to provide room for two bytes.
    out[bigEndian ? 0 : 1] = static_cast<std::uint8_t>(unit >> 8);
    out[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(unit & 0xFF);
    out += 2;
}

// Fills a buffer of the largest possible size through a moving pointer and shrinks it at the end,
// which avoids a growth check per unit. Empty text gives the mark alone, or an empty but present
// result without a mark.
std::optional<Bytes> encodeUTF16(std::string_view text, bool bigEndian, bool byteOrderMark) {
    // At most one unit per byte of UTF-8, plus the mark.
    Bytes bytes(text.size() * 2 + 2);
    std::uint8_t* out = bytes.data();
    if (byteOrderMark) putUnit(out, 0xFEFF, bigEndian);
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            putUnit(out, c, bigEndian);
            ++i;
            continue;
        }
        auto cp = decodeUTF8(text, i);
        if (!cp) return std::nullopt;
        if (*cp < 0x10000) {
            putUnit(out, static_cast<std::uint16_t>(*cp), bigEndian);
        } else {
            // Values past U+FFFF become a surrogate pair. For U+1F600, v is 0xF600: its top ten
            // bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
            char32_t v = *cp - 0x10000;
            putUnit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)), bigEndian);
            putUnit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)), bigEndian);
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

// Writes the UTF-8 form of `cp` at `out`, moving past it.
inline void putUTF8(char*& out, char32_t cp) {
    // No check is made here: a surrogate would be written as three bytes, so callers pass scalar
    // values only and leave room for up to four bytes.
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> decodeUTF16(const std::uint8_t* data, std::size_t size, bool bigEndian) {
    // UTF-16 units are two bytes, so an odd size means a truncated unit. The later reads of `k +
    // 1` rely on this check.
    if (size % 2 != 0) return std::nullopt;
    // At most three UTF-8 bytes per unit (a surrogate pair's two units give four).
    std::string text(size / 2 * 3, '\0');
    char* out = text.data();
    const auto unitAt = [&](std::size_t k) -> std::uint16_t {
        return bigEndian ? static_cast<std::uint16_t>(data[k] << 8 | data[k + 1])
                         : static_cast<std::uint16_t>(data[k + 1] << 8 | data[k]);
    };
    for (std::size_t k = 0; k < size; k += 2) {
        std::uint16_t unit = unitAt(k);
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate as the last unit has no partner. As the size is even, passing this
            // test also means both bytes of the next unit exist.
            if (k + 2 >= size) return std::nullopt;
            std::uint16_t low = unitAt(k + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Reverses the split made by encodeUTF16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200, which is 0x1F600.
            putUTF8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
            // Skips the low surrogate; the loop's own step skips the high one.
            k += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate reached here had no high one before it.
            return std::nullopt;
        } else {
            putUTF8(out, unit);
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

// One byte per character, for characters up to `largest`; none for any other character.
std::optional<Bytes> encodeSingleByte(std::string_view text, char32_t largest) {
    Bytes bytes;
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = decodeUTF8(text, i);
        // With a limit of 0xFF "é" becomes the single byte E9; with 0x7F it fails the whole text.
        // The limit must not exceed 0xFF, or the cast below would drop bits.
        if (!cp || *cp > largest) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*cp));
    }
    return bytes;
}

std::optional<std::string> decodeSingleByte(const std::uint8_t* data, std::size_t size, char32_t largest) {
    // Values up to 0xFF take at most two bytes in UTF-8, so twice the input size is enough.
    std::string text(size * 2, '\0');
    char* out = text.data();
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] > largest) return std::nullopt;
        putUTF8(out, data[k]);
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

// Non-lossy ASCII: ASCII stays as it is, a backslash doubles, and every UTF-16 unit outside ASCII
// becomes "\u" and four lower-case hexadecimal digits.
std::optional<Bytes> encodeNonLossyASCII(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Bytes bytes;
    bytes.reserve(text.size());
    std::size_t i = 0;
    const auto putEscape = [&](std::uint16_t unit) {
        for (char c : {'\\', 'u', kHex[unit >> 12], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                       kHex[unit & 0xF]})
            bytes.push_back(static_cast<std::uint8_t>(c));
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\\') bytes.push_back('\\');
            bytes.push_back(c);
            ++i;
            continue;
        }
        auto cp = decodeUTF8(text, i);
        if (!cp) return std::nullopt;
        if (*cp < 0x10000) {
            putEscape(static_cast<std::uint16_t>(*cp));
        } else {
            char32_t v = *cp - 0x10000;
            putEscape(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
            putEscape(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return bytes;
}

// Reads non-lossy ASCII back: "\\" is a backslash, "\u" with four hexadecimal digits a UTF-16 unit and a
// backslash with three octal digits one up to U+00FF. A byte outside ASCII, any other backslash form
// or a surrogate without its partner fails the whole text.
std::optional<std::string> decodeNonLossyASCII(const std::uint8_t* data, std::size_t size) {
    // Gathers UTF-16 units first instead of writing text directly, because two separate escapes
    // may form one surrogate pair.
    std::vector<std::uint16_t> units;
    units.reserve(size);
    for (std::size_t k = 0; k < size;) {
        const std::uint8_t c = data[k];
        if (c >= 0x80) return std::nullopt;
        if (c != '\\') {
            units.push_back(c);
            ++k;
            continue;
        }
        // Consuming both backslashes at once keeps the second from starting an escape of its own.
        if (k + 1 < size && data[k + 1] == '\\') {
            units.push_back('\\');
            k += 2;
        } else if (k + 5 < size && data[k + 1] == 'u') {
            int value = 0;
            for (std::size_t d = 2; d < 6; ++d) {
                const int digit = asciiHexValue(static_cast<char>(data[k + d]));
                if (digit < 0) return std::nullopt;
                value = value * 16 + digit;
            }
            units.push_back(static_cast<std::uint16_t>(value));
            k += 6;
        } else if (k + 3 < size && data[k + 1] >= '0' && data[k + 1] <= '3') {
            // A first digit of at most 3 keeps the value within one byte. "\351" gives 3 * 64 + 5
            // * 8 + 1 = 233, which is U+00E9.
            int value = 0;
            for (std::size_t d = 1; d < 4; ++d) {
                if (data[k + d] < '0' || data[k + d] > '7') return std::nullopt;
                value = value * 8 + (data[k + d] - '0');
            }
            units.push_back(static_cast<std::uint16_t>(value));
            k += 4;
        } else {
            return std::nullopt;
        }
    }
    Bytes utf16;
    utf16.reserve(units.size() * 2);
    for (std::uint16_t unit : units) {
        utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
        utf16.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    return decodeUTF16(utf16.data(), utf16.size(), true);
}

}  // namespace

std::optional<Bytes> dataUsingEncoding(std::string_view text, NSStringEncoding encoding) {
    switch (encoding) {
        case NSUTF8StringEncoding:
            // The bytes are copied unchanged, so validating them is the only work this case does.
            if (!isValidUTF8(text)) return std::nullopt;
            return Bytes(text.begin(), text.end());
        case NSUnicodeStringEncoding:
            return encodeUTF16(text, std::endian::native == std::endian::big, true);
        case NSUTF16BigEndianStringEncoding:
            return encodeUTF16(text, true, false);
        case NSUTF16LittleEndianStringEncoding:
            return encodeUTF16(text, false, false);
        case NSNonLossyASCIIStringEncoding:
            return encodeNonLossyASCII(text);
        case NSASCIIStringEncoding:
            return encodeSingleByte(text, 0x7F);
        case NSISOLatin1StringEncoding:
            return encodeSingleByte(text, 0xFF);
    }
    // Reached only for a value that is none of the cases above.
    return std::nullopt;
}

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight ASCII bytes at a time: most text is ASCII.
        if (i + 8 <= text.size()) {
            // Copied with memcpy because the text may not be aligned for a 64-bit read. The mask
            // tests the top bit of each byte, so the machine's byte order does not matter.
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // Success moves `i` past the sequence, after which the eight-byte test is tried again.
        if (!decodeUTF8(text, i)) return false;
    }
    return true;
}

void appendUTF8(std::string& out, char32_t scalar) {
    // Four bytes is the longest form putUTF8 writes. The scalar is not validated here, so the
    // caller must not pass a surrogate or a value past U+10FFFF.
    char buffer[4];
    char* end = buffer;
    putUTF8(end, scalar);
    out.append(buffer, end);
}

char32_t nextUTF8Scalar(std::string_view text, std::size_t& index) {
    // `index` must be below the text's size, since U8_NEXT reads its first byte without a bounds
    // check. The macro sets a negative value for an ill-formed sequence and still moves on, so a
    // loop over bad text ends.
    const auto length = static_cast<std::int64_t>(text.size());
    auto i = static_cast<std::int64_t>(index);
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    index = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool extendsPreviousCharacter(char32_t scalar) {
    // Judges the scalar by its own grapheme-break property, without looking at its neighbours:
    // U+0301 (a combining acute accent) and U+200D (the joiner) give true, a plain letter false.
    const auto kind = u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

std::optional<std::string> stringWithData(const std::uint8_t* data, std::size_t size,
                                          NSStringEncoding encoding) {
    switch (encoding) {
        case NSUTF8StringEncoding: {
            std::string text(reinterpret_cast<const char*>(data), size);
            if (!isValidUTF8(text)) return std::nullopt;
            return text;
        }
        case NSUnicodeStringEncoding:
            // The mark selects the byte order and is left out of the text: FF FE 41 00 reads as
            // "A".
            if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
                return decodeUTF16(data + 2, size - 2, false);
            if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return decodeUTF16(data + 2, size - 2, true);
            return decodeUTF16(data, size, true);
        // The explicit byte orders do not look for a mark; a leading one in the matching order
        // stays in the text as U+FEFF.
        case NSUTF16BigEndianStringEncoding:
            return decodeUTF16(data, size, true);
        case NSUTF16LittleEndianStringEncoding:
            return decodeUTF16(data, size, false);
        case NSNonLossyASCIIStringEncoding:
            return decodeNonLossyASCII(data, size);
        case NSASCIIStringEncoding:
            return decodeSingleByte(data, size, 0x7F);
        case NSISOLatin1StringEncoding:
            return decodeSingleByte(data, size, 0xFF);
    }
    return std::nullopt;
}

}  // namespace foundation
