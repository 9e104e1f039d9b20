/*
 * Compares two UTF-8 texts by their canonical decompositions (NFD), after two shortcuts that spare
 * ICU the work; a failure in ICU counts as not equivalent.
 */
#include "foundation/CanonicalEquivalence.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace foundation {

bool isCanonicallyEquivalent(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto ascii = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    // NFD leaves ASCII unchanged, so two ASCII texts that differ stay different.
    if (ascii(a) && ascii(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    icu::UnicodeString left = nfd->normalize(icu::UnicodeString::fromUTF8(a), status);
    icu::UnicodeString right = nfd->normalize(icu::UnicodeString::fromUTF8(b), status);
    return U_SUCCESS(status) && left == right;
}

}  // namespace foundation
