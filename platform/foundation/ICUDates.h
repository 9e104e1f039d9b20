#pragma once

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace foundation {

struct NSTimeZone::ICUZone {
    explicit ICUZone(std::unique_ptr<const icu::TimeZone> zone) : zone(std::move(zone)) {}
    std::unique_ptr<const icu::TimeZone> zone;
};

}  // namespace foundation

// The bridge between the platform's dates (seconds since 1 January 2001, UTC) and ICU's (milliseconds
// since 1970), shared by the date formatters and the calendar. Internal to the platform layer.
namespace foundation::icudates {

// Whether ICU's calendars can hold the date: finite and a few million years either side of now.
bool isWithinCalendarRange(double date);
// ICU's milliseconds for a date; a fraction within the date's own float error of a whole millisecond
// snaps to it, any other is kept (and cut, never rounded, by a pattern's fraction).
UDate icuDate(double date);
double dateFromICU(UDate milliseconds);

// The locale's ICU form; nullptr gives the user's locale (ICU's default).
icu::Locale icuLocale(const std::shared_ptr<NSLocale>& locale);
// A copy of the zone's ICU zone; nullptr gives the process's time zone.
std::unique_ptr<icu::TimeZone> icuTimeZone(const std::shared_ptr<NSTimeZone>& zone);
// A new calendar of the locale's kind in the zone; nullptr when ICU makes none.
std::unique_ptr<icu::Calendar> makeCalendar(const icu::Locale& locale,
                                            const std::shared_ptr<NSTimeZone>& zone);

std::string utf8(const icu::UnicodeString& text);

}  // namespace foundation::icudates
