#include "foundation/NSDateFormatter.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

#include "foundation/Clock.h"

namespace foundation {

namespace {

// ICU's milliseconds since 1970 for a date. A date stored as seconds since 2001 carries a binary rounding
// error of well under a microsecond, which would turn 09.042 into 09.041 once the fraction is truncated;
// values within a microsecond of a whole millisecond snap to it, real fractions are still truncated.
UDate icuDate(double date) {
    double milliseconds = (date + kTimeIntervalSince1970) * 1000.0;
    double whole = std::round(milliseconds);
    return std::fabs(milliseconds - whole) < 1e-3 ? whole : milliseconds;
}

}  // namespace

std::string NSDateFormatter::stringFromDate(double date) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = locale_ ? icu::Locale::createCanonical(locale_->localeIdentifier().c_str())
                                 : icu::Locale::getDefault();
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(dateFormat_), locale, status);
    if (U_FAILURE(status)) return {};
    if (timeZone_) {
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_->name())));
    }
    icu::UnicodeString text;
    format.format(icuDate(date), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace foundation
