#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The text encodings the plug-in converts between, with the platform's constant values.
enum NSStringEncoding : unsigned long {
    NSASCIIStringEncoding = 1,
    NSISOLatin1StringEncoding = 5,
    NSUTF8StringEncoding = 4,
    // ASCII with backslash escapes for everything else ("\ud83d\ude00"), so nothing is lost
    NSNonLossyASCIIStringEncoding = 7,
    NSUnicodeStringEncoding = 10,  // UTF-16 in the machine's byte order, behind a byte-order mark
    NSUTF16BigEndianStringEncoding = 0x90000100,
    NSUTF16LittleEndianStringEncoding = 0x94000100,
};

// -[NSString dataUsingEncoding:]: the UTF-8 text in the given encoding; empty when the text is not
// valid UTF-8.
std::optional<std::vector<std::uint8_t>> dataUsingEncoding(std::string_view text, NSStringEncoding encoding);

// -[NSString initWithData:encoding:]: the bytes read in the given encoding as UTF-8 text; empty when
// they are not valid in it. NSUnicodeStringEncoding honours a byte-order mark and drops it; without
// one it reads big-endian, as the platform does.
std::optional<std::string> stringWithData(const std::uint8_t* data, std::size_t size,
                                          NSStringEncoding encoding);

// Whether the bytes are UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUTF8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void appendUTF8(std::string& out, char32_t scalar);

// The scalar value at `index` of UTF-8 text, moving `index` past it; U+FFFD for bytes that are not
// UTF-8 (one ill-formed sequence at a time).
char32_t nextUTF8Scalar(std::string_view text, std::size_t& index);

// Whether the scalar extends the character before it (a combining mark, a joiner, a spacing mark).
bool extendsPreviousCharacter(char32_t scalar);

}  // namespace foundation
