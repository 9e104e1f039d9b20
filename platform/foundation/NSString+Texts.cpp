#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace foundation {

namespace {

// Byte offset of each UTF-16 index of the text, and its end, so breaks found over UTF-16 map back.
std::vector<std::size_t> utf8Offsets(const std::string& text, const icu::UnicodeString& units) {
    std::vector<std::size_t> offsets(static_cast<std::size_t>(units.length()) + 1, text.size());
    std::size_t byte = 0;
    std::int32_t unit = 0;
    while (byte < text.size() && unit < units.length()) {
        std::int32_t at = static_cast<std::int32_t>(byte);
        UChar32 c = 0;
        U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
        if (c < 0) c = 0xFFFD;  // fromUTF8 gives one U+FFFD per maximal invalid subpart, as U8_NEXT steps
        offsets[static_cast<std::size_t>(unit)] = byte;
        if (U16_LENGTH(c) == 2 && unit + 1 < units.length())
            offsets[static_cast<std::size_t>(unit) + 1] = byte;
        unit += U16_LENGTH(c);
        byte = static_cast<std::size_t>(at);
    }
    return offsets;
}

}  // namespace

std::vector<std::size_t> NSString::characterBoundaries(const std::string& text) {
    if (text.empty()) return {0};
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const auto offsets = utf8Offsets(text, units);
    std::vector<std::size_t> bounds;
    if (U_FAILURE(status) || !breaks) {
        for (std::int32_t i = 0; i < units.length(); i = units.moveIndex32(i, 1))
            bounds.push_back(offsets[static_cast<std::size_t>(i)]);
        bounds.push_back(text.size());
        return bounds;
    }
    breaks->setText(units);
    for (std::int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next())
        bounds.push_back(offsets[static_cast<std::size_t>(at)]);
    return bounds;
}

std::size_t NSString::length(const std::string& text) {
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(text).length());
}

NSRange NSString::rangeOfString(const std::string& text, const std::string& needle) {
    if (needle.empty()) return NSRange{NSNotFound, 0};
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    const icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(needle);
    const std::int32_t at = units.indexOf(wanted);
    if (at < 0) return NSRange{NSNotFound, 0};
    return NSRange{static_cast<std::size_t>(at), static_cast<std::size_t>(wanted.length())};
}

std::vector<std::string> NSString::componentsSeparatedByCharactersInSet(const std::string& text,
                                                                        const NSCharacterSet& set) {
    std::vector<std::string> pieces;
    const auto length = static_cast<std::int32_t>(text.size());
    std::size_t pieceStart = 0;
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && set.characterIsMember(static_cast<char32_t>(c))) {
            pieces.push_back(text.substr(pieceStart, static_cast<std::size_t>(start) - pieceStart));
            pieceStart = static_cast<std::size_t>(i);
        }
    }
    pieces.push_back(text.substr(pieceStart));
    return pieces;
}

std::string NSString::stringByTrimmingCharactersInSet(const std::string& text, const NSCharacterSet& set) {
    std::size_t start = 0, end = text.size();
    auto decode = [&](std::size_t& at, bool backwards) {
        std::int32_t i = static_cast<std::int32_t>(at);
        UChar32 c = 0;
        if (backwards) {
            U8_PREV(text.data(), 0, i, c);
        } else {
            U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        }
        at = static_cast<std::size_t>(i);
        return c;
    };
    while (start < end) {
        std::size_t next = start;
        const UChar32 c = decode(next, false);
        if (c < 0 || !set.characterIsMember(static_cast<char32_t>(c))) break;
        start = next;
    }
    while (end > start) {
        std::size_t previous = end;
        const UChar32 c = decode(previous, true);
        if (c < 0 || !set.characterIsMember(static_cast<char32_t>(c)) || previous < start) break;
        end = previous;
    }
    return text.substr(start, end - start);
}

std::string NSString::stringByFoldingWithOptions(const std::string& text, unsigned options,
                                                 const std::string& /*localeIdentifier*/) {
    if (!(options & NSDiacriticInsensitiveSearch) || text.empty()) return text;
    // Only marks that are diacritics: the vowel signs of Indic and Thai scripts are non-spacing marks
    // too, and a word without them is another word. Building the fold costs far more than running it,
    // and one is not to be shared between threads while in use: one per thread.
    thread_local std::unique_ptr<icu::Transliterator> fold;
    if (!fold) {
        UErrorCode status = U_ZERO_ERROR;
        fold.reset(icu::Transliterator::createInstance("NFD; [[:Nonspacing Mark:]&[:Diacritic:]] Remove; NFC",
                                                       UTRANS_FORWARD, status));
        if (U_FAILURE(status)) fold.reset();
        if (!fold) return text;
    }
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    fold->transliterate(units);
    std::string out;
    units.toUTF8String(out);
    return out;
}

NSComparisonResult NSString::localizedStandardCompare(const std::string& text, const std::string& other) {
    // A collator is costly to open and not to be shared between threads while in use: one per thread,
    // opened again when the user's locale has changed.
    thread_local std::unique_ptr<icu::Collator> collator;
    thread_local std::string collatorLocale;
    const icu::Locale& locale = icu::Locale::getDefault();
    if (!collator || collatorLocale != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !collator) {
            collator.reset();
            return text < other ? NSOrderedAscending : text == other ? NSOrderedSame : NSOrderedDescending;
        }
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setStrength(icu::Collator::TERTIARY);
        collatorLocale = locale.getName();
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(text, other, status);
    if (U_FAILURE(status)) return NSOrderedSame;
    return result == UCOL_LESS      ? NSOrderedAscending
           : result == UCOL_GREATER ? NSOrderedDescending
                                    : NSOrderedSame;
}

}  // namespace foundation
