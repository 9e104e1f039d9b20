#include "foundation/NSDateFormatter.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

#include "foundation/Clock.h"

namespace foundation {

namespace {

// How many units in the last place of a date its own rounding error may span.
constexpr double snapUlps = 4;

// ICU's milliseconds since 1970 for a date. A date held as seconds since 2001 is off by up to half a
// unit in its last place, which would turn 09.042 into 09.041 once the fraction is cut; a fraction
// within a few such units of a whole millisecond snaps to it. Any real fraction is still cut, so
// 09.999999 never carries into the next second.
UDate icuDate(double date) {
    if (!std::isfinite(date)) return date;
    const double seconds = std::floor(date);
    const double fraction = date - seconds;  // exact
    const double tolerance =
        snapUlps * (std::nextafter(std::fabs(date), INFINITY) - std::fabs(date)) * 1000.0;
    double milliseconds = fraction * 1000.0;
    const double nearest = std::round(milliseconds);
    if (std::fabs(milliseconds - nearest) <= tolerance) milliseconds = nearest;
    return (seconds + kTimeIntervalSince1970) * 1000.0 + milliseconds;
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
