/*
 * Builds immutable sets of code points over ICU and uses them to percent-encode UTF-8 text. Every
 * construction path ends in frozen(), so a set's contents are fixed before it is shared, and
 * copies of an NSCharacterSet can point to the same Members. The predefined sets are made on first
 * use and kept for the life of the process. The encoder walks the text one UTF-8 sequence at a
 * time and gives up at the first malformed one.
 */
#include "foundation/NSCharacterSet.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace foundation {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 (Unicode's table of well-formed byte sequences).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
    // The caller must pass i below s.size(), since the first byte is read without a check.
    auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = at(i);
    const std::size_t left = s.size() - i;
    auto continuation = [&](std::size_t k, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        // The bound is tested first, so a sequence cut off by the end of the text gives 0 and
        // nothing past the end is read.
        return k < left && at(i + k) >= low && at(i + k) <= high;
    };
    if (b0 < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate.
        std::uint8_t low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // 0xF0 needs at least 0x90 to avoid an overlong form, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        std::uint8_t low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

struct NSCharacterSet::Members {
    icu::UnicodeSet set;
};

namespace {

std::shared_ptr<const NSCharacterSet::Members> frozen(icu::UnicodeSet set) {
    auto members = std::make_shared<NSCharacterSet::Members>();
    members->set = std::move(set);
    members->set.freeze();
    return members;
}

// A pattern that ICU rejects gives an empty set, not an error.
icu::UnicodeSet setOfPattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern, -1, US_INV), status);
    return U_SUCCESS(status) ? set : icu::UnicodeSet();
}

}  // namespace

NSCharacterSet::NSCharacterSet(const std::string& members) {
    icu::UnicodeSet set;
    // fromUTF8 turns invalid sequences into U+FFFD, which must not join the set unless it was given.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(members);
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        set.add(c);
        // Code points above U+FFFF take two UTF-16 units, so stepping by one would add their
        // trailing surrogate as well.
        i += U16_LENGTH(c);
    }
    if (set.contains(0xFFFD) && members.find("\xEF\xBF\xBD") == std::string::npos) set.remove(0xFFFD);
    members_ = frozen(std::move(set));
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(const std::string& characters) {
    return NSCharacterSet(characters);
}

// Works on a fresh set because a frozen one ignores changes; without members the result holds
// every code point.
NSCharacterSet NSCharacterSet::invertedSet() const {
    icu::UnicodeSet set;
    if (members_) set.addAll(members_->set);
    set.complement();
    return NSCharacterSet(frozen(std::move(set)));
}

bool NSCharacterSet::characterIsMember(char32_t c) const {
    return members_ && members_->set.contains(static_cast<UChar32>(c));
}

// Allocates a set that is never freed, so call it only to initialize a function's static
// reference, as below.
const NSCharacterSet& NSCharacterSet::withPattern(const char* pattern) {
    return *new NSCharacterSet(frozen(setOfPattern(pattern)));
}

const NSCharacterSet& NSCharacterSet::URLQueryAllowedCharacterSet() {
    static const NSCharacterSet* set = new NSCharacterSet(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?");
    return *set;
}

const NSCharacterSet& NSCharacterSet::whitespaceCharacterSet() {
    static const NSCharacterSet& set = withPattern("[[:Zs:]\\u0009]");
    return set;
}

const NSCharacterSet& NSCharacterSet::newlineCharacterSet() {
    static const NSCharacterSet& set = withPattern("[\\u000A-\\u000D\\u0085\\u2028\\u2029]");
    return set;
}

const NSCharacterSet& NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    static const NSCharacterSet& set = withPattern("[[:Z:]\\u0009-\\u000D\\u0085]");
    return set;
}

const NSCharacterSet& NSCharacterSet::alphanumericCharacterSet() {
    static const NSCharacterSet& set = withPattern("[[:L:][:M:][:N:]]");
    return set;
}

std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(const std::string& text,
                                                                              const NSCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return std::nullopt;
        // Only ASCII can pass unchanged: a longer sequence is encoded even if the allowed set
        // contains its character. For example, U+00E9 is the bytes C3 A9 and becomes "%C3%A9".
        if (length == 1 && allowed.characterIsMember(static_cast<unsigned char>(text[i]))) {
            out += text[i];
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                auto byte = static_cast<std::uint8_t>(text[i + k]);
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
        i += length;
    }
    return out;
}

}  // namespace foundation
