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

// A date stored as seconds since 2001 carries a binary rounding error of well under a microsecond, which
// would turn 09.042 into 09.041 once the fraction is truncated; real fractions are kept.
UDate icuDate(double date) {
    double milliseconds = (date + kTimeIntervalSince1970) * 1000.0;
    double whole = std::round(milliseconds);
    return std::fabs(milliseconds - whole) < 1e-3 ? whole : milliseconds;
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
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone->name())));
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
