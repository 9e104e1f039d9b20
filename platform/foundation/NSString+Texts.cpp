#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace foundation {

namespace {

// ICU's break iterators count in 32-bit offsets: a longer text is walked over its first 2 GiB.
constexpr std::size_t kLargestWalk = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Steps over a UTF-8 text's characters in place, with no UTF-16 copy of it: ICU reads the bytes through
// a UText and reports byte offsets. The iterator is costly to open and not to be shared between threads
// while in use: one per thread, handed the next text each time, so one walk at a time on a thread.
class CharacterSteps {
public:
    explicit CharacterSteps(const std::string& text)
        : data_(text.data()), walked_(std::min(text.size(), kLargestWalk)), cut_(text.size() > kLargestWalk) {
        UErrorCode status = U_ZERO_ERROR;
        thread_local std::unique_ptr<icu::BreakIterator> perThread;
        if (!perThread) {
            perThread.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) perThread.reset();
        }
        utext_openUTF8(&utext_, text.data(), static_cast<std::int64_t>(walked_), &status);
        if (perThread && U_SUCCESS(status)) perThread->setText(&utext_, status);
        if (perThread && U_SUCCESS(status)) breaks_ = perThread.get();
    }
    ~CharacterSteps() { utext_close(&utext_); }
    CharacterSteps(const CharacterSteps&) = delete;
    CharacterSteps& operator=(const CharacterSteps&) = delete;

    // The offset after the next character; none at the end, or at the cut of a text too long to walk,
    // where no character is known to end.
    std::optional<std::size_t> next() {
        if (position_ >= walked_) return std::nullopt;
        if (breaks_) {
            const std::int32_t at = breaks_->next();
            if (at == icu::BreakIterator::DONE) return std::nullopt;
            position_ = static_cast<std::size_t>(at);
        } else {
            position_ = nextCodePoint();  // no iterator: one character per code point
        }
        if (cut_ && position_ >= walked_) return std::nullopt;
        return position_;
    }
    std::size_t position() const { return position_; }

private:
    std::size_t nextCodePoint() const {
        auto at = static_cast<std::int64_t>(position_);
        UChar32 c = 0;
        U8_NEXT(data_, at, static_cast<std::int64_t>(walked_), c);
        return static_cast<std::size_t>(at);
    }

    const char* data_;
    UText utext_ = UTEXT_INITIALIZER;
    icu::BreakIterator* breaks_ = nullptr;
    std::size_t walked_, position_ = 0;
    bool cut_;
};

}  // namespace

std::vector<std::size_t> NSString::characterBoundaries(const std::string& text) {
    std::vector<std::size_t> bounds{0};
    CharacterSteps steps(text);
    while (auto end = steps.next()) bounds.push_back(*end);
    return bounds;
}

std::optional<NSString::ByteSpan> NSString::characterSpan(const std::string& text, std::size_t from,
                                                          std::size_t count) {
    CharacterSteps steps(text);
    auto stepOver = [&steps](std::size_t characters) {
        for (std::size_t i = 0; i < characters; ++i)
            if (!steps.next()) return false;
        return true;
    };
    if (!stepOver(from)) return std::nullopt;
    const std::size_t start = steps.position();
    if (!stepOver(count)) return std::nullopt;
    return ByteSpan{start, steps.position()};
}

std::size_t NSString::length(const std::string& text) {
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(text).length());
}

// Positions are UTF-16 units, not bytes: "b" in "é😀b" is found at {3, 1}. Nothing is normalized,
// so a precomposed "é" does not match "e" plus a combining accent.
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
        // A malformed sequence decodes as negative and can't be a separator.
        if (c >= 0 && set.characterIsMember(static_cast<char32_t>(c))) {
            pieces.push_back(text.substr(pieceStart, static_cast<std::size_t>(start) - pieceStart));
            pieceStart = static_cast<std::size_t>(i);
        }
    }
    // The rest is added even when empty, so there is one piece more than there are separators, and
    // an empty text gives one empty piece.
    pieces.push_back(text.substr(pieceStart));
    return pieces;
}

std::string NSString::stringByTrimmingCharactersInSet(const std::string& text, const NSCharacterSet& set) {
    std::size_t start = 0, end = text.size();
    // Decodes one code point and moves the given offset past it, or to its start when going
    // backwards; negative means malformed, which ends the trimming on that side.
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
    // When the whole text belongs to the set, the first loop has already brought start to end, and
    // the result is empty.
    while (end > start) {
        std::size_t previous = end;
        const UChar32 c = decode(previous, true);
        // The last test keeps a backward step from crossing the start found above.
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
            // Leaves no collator behind, so the next call tries again; this call orders by bytes.
            collator.reset();
            return text < other ? NSOrderedAscending : text == other ? NSOrderedSame : NSOrderedDescending;
        }
        // Puts "file2" before "file10". Leading zeros carry no weight, so "1" and "01" compare as
        // the same; the result is no test for identical texts.
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setStrength(icu::Collator::TERTIARY);
        // Recorded only once the collator exists, so the name describes the one in use.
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
