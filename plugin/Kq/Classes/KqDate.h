#pragma once

// The library's extension of dates (seconds since 1 January 2001, 00:00 UTC): formatting with any UTS #35
// pattern in UTC, and the fixed UTC stamps built on it. Locale and calendar stay the user's. The other
// date members live in the headers included at the end: formats, calendar arithmetic, relative phrases.

#include <cstdint>
#include <optional>
#include <string>

namespace kq {

// The static members of the date type.
struct Date {
    // 1 January 1970, 00:00:00 UTC.
    static constexpr double minDate1970 = -978307200.0;
    static double on1970() { return minDate1970; }
    // 00:00 of the day in the user's calendar; none when the calendar gives no date for the values.
    static std::optional<double> init(std::int64_t year, std::int64_t month, std::int64_t day);
    // Seconds from now to the next whole multiple of `untilNextMinsMultiple` minutes (see
    // kq::date(date, roundedToNextMinsMultiple)).
    static double timeInterval(std::int64_t untilNextMinsMultiple);
    // "y-MM-dd HH:mm:ss" in en_US and the process's time zone. A static member because a date and a
    // number are both doubles here, and numbers have a stringValue of their own.
    static std::string stringValue(double date);
};

// The date formatted with `pattern` by a new formatter in the UTC time zone.
std::string universalDatetimeFormatted(double date, const std::string& pattern);

std::string dateID(double date);                              // "yMMdd"
std::string timeID(double date);                              // "HHmmss"
std::string datetimeID(double date);                          // "yMMdd" "HHmmss"
std::string date_timeID(double date);                         // "yMMdd" "_" "HHmmss"
std::string date_timeIDDashed(double date);                   // "yMMdd" "-" "HHmmss"
std::string timeMsID(double date);                            // "HHmmss.SSS"
std::string date_timeMsID(double date);                       // "yMMdd" "_" "HHmmss.SSS"
std::string date_timeMsIDDashed(double date);                 // "yMMdd" "-" "HHmmss.SSS"
std::string dateIDDashed(double date);                        // "y-MM-dd"
std::string timeIDDotted(double date);                        // "HH.mm.ss"
std::string dateTimeIDDashed(double date);                    // "y-MM-dd" " " "HH.mm.ss"
std::string dateAtTimeIDDashed(double date);                  // "y-MM-dd" " at " "HH.mm.ss"
std::string timeMsIDDotted(double date);                      // "HH.mm.ss.SSS"
std::string dateTimeMsIDDashed(double date);                  // "y-MM-dd" " " "HH.mm.ss.SSS"
std::string dateAtTimeMsIDDashed(double date);                // "y-MM-dd" " at " "HH.mm.ss.SSS"
std::string dateFormattedYearTimeMiliSecondsID(double date);  // "y-MM-dd HH.mm.ss.SSS", one pattern

std::string universalYear(double date);  // UTC "y"
std::string componentYear(double date);  // UTC "y"
std::string uMonth(double date);         // UTC "MM"
std::string uDay(double date);           // UTC "dd"
std::string year(double date);           // "y" in "en_US" and the process's time zone
std::string yearLocalized(double date);  // "y" in the user's locale and the process's time zone

}  // namespace kq

#include "Kq/Classes/KqDate+Calendar.h"
#include "Kq/Classes/KqDate+Formats.h"
#include "Kq/Classes/KqDate+Relative.h"
