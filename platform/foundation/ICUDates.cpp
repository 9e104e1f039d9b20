#include "foundation/ICUDates.h"

#include <cmath>

#include "foundation/Clock.h"

namespace foundation::icudates {

namespace {

// Well inside ICU's own calendar limits (about 5.8 million years from 1970), so field arithmetic near
// the edge cannot overflow.
constexpr double kCalendarLimitMilliseconds = 1.8e17;

}  // namespace

bool isWithinCalendarRange(double date) {
    return std::isfinite(date) &&
           std::fabs((date + kTimeIntervalSince1970) * 1000.0) < kCalendarLimitMilliseconds;
}

// How many units in the last place of a date its own rounding error may span.
constexpr double snapUlps = 4;

// A date held as seconds since 2001 is off by up to half a unit in its last place, which would turn
// 09.042 into 09.041 once the fraction is cut; a fraction within a few such units of a whole
// millisecond snaps to it. Any real fraction is still cut, so 09.999999 never carries into the next
// second.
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

double dateFromICU(UDate milliseconds) {
    return milliseconds / 1000.0 - kTimeIntervalSince1970;
}

icu::Locale icuLocale(const std::shared_ptr<NSLocale>& locale) {
    return locale ? icu::Locale::createCanonical(locale->localeIdentifier().c_str())
                  : icu::Locale::getDefault();
}

std::unique_ptr<icu::TimeZone> icuTimeZone(const std::shared_ptr<NSTimeZone>& zone) {
    if (!zone) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(zone->icuZone().zone->clone());
}

std::unique_ptr<icu::Calendar> makeCalendar(const icu::Locale& locale,
                                            const std::shared_ptr<NSTimeZone>& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icuTimeZone(zone).release(), locale, status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace foundation::icudates
