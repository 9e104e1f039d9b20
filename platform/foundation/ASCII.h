#pragma once

namespace foundation {

// ASCII character classes for the readers of markup and headers, whatever the C locale says.
constexpr bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isASCIIAlphanumeric(char c) {
    return isASCIILetter(c) || isASCIIDigit(c);
}
constexpr bool isASCIIHexDigit(char c) {
    return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char asciiLowercase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace foundation
