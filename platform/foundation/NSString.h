#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSRange.h"

namespace foundation {

class NSCharacterSet;

// The text operations of the platform's string class that the plug-in relies on, over UTF-8 texts.
class NSString {
public:
    // Full Unicode lower-case mapping, independent of the user's language ("ÄBC" gives "äbc").
    static std::string lowercaseString(const std::string& text);
    // Full Unicode upper-case mapping, independent of the user's language ("straße" gives "STRASSE").
    static std::string uppercaseString(const std::string& text);
    // Plain substring test on the UTF-8 bytes; an empty needle is contained nowhere, as the platform says.
    static bool containsString(const std::string& text, const std::string& needle);
    // The part after the last "/", trailing "/" ignored; "/" for the root and "" for "".
    static std::string lastPathComponent(const std::string& path);

    // Characters as the platform counts them: extended grapheme clusters (ICU's character break
    // rules). The byte offsets where each character starts, followed by the text's size; {0} for "".
    // Invalid UTF-8 counts one character per code point read with U+FFFD in its place.
    static std::vector<std::size_t> characterBoundaries(const std::string& text);
    // Byte offsets in a UTF-8 text: [start, end).
    struct ByteSpan {
        std::size_t start, end;
    };
    // The bytes of `count` characters from character `from`, found by stepping characters from the
    // start, so the cost follows from + count and not the text's length; none when the text ends
    // first. Characters as in characterBoundaries.
    static std::optional<ByteSpan> characterSpan(const std::string& text, std::size_t from,
                                                 std::size_t count);
    // The number of UTF-16 code units (the platform's length).
    static std::size_t length(const std::string& text);
    // The first occurrence of `needle`, literal and case-sensitive, in UTF-16 units; {NSNotFound, 0}
    // when it does not occur or is empty.
    static NSRange rangeOfString(const std::string& text, const std::string& needle);
    // The pieces between the set's code points, empty pieces included ("a,,b" split at "," gives "a",
    // "", "b"); invalid UTF-8 sequences belong to the pieces.
    static std::vector<std::string> componentsSeparatedByCharactersInSet(const std::string& text,
                                                                         const NSCharacterSet& set);
    // The text with the set's code points removed from both ends.
    static std::string stringByTrimmingCharactersInSet(const std::string& text, const NSCharacterSet& set);

    // Folding options (NSStringCompareOptions); only diacritic folding is offered.
    enum CompareOptions : unsigned { NSDiacriticInsensitiveSearch = 128 };
    // The text with diacritics folded away under the options: decomposed, its non-spacing marks that
    // are diacritics dropped and recomposed ("é" gives "e"; the vowel sign of "कुछ" stays). The locale
    // does not change the fold.
    static std::string stringByFoldingWithOptions(const std::string& text, unsigned options,
                                                  const std::string& localeIdentifier);
    // The comparison the platform's file browser sorts by, for the user's current locale: ICU's
    // collator of that locale with numeric ordering on (digit runs compare by their value), at
    // tertiary strength, so texts that differ only in case still order.
    static NSComparisonResult localizedStandardCompare(const std::string& text, const std::string& other);
};

}  // namespace foundation
