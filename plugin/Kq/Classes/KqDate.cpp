/*
 * Formats dates as stamps by handing a pattern to universalDatetimeFormatted, which asks for UTC;
 * year and yearLocalized build their own formatter and keep its default zone. Stamps made of two
 * halves go through joinedStamp. Each call creates new formatters, so nothing is shared between
 * calls.
 */
#include "Kq/Classes/KqDate.h"

#include "foundation/NSDateFormatter.h"

namespace kq {

namespace {

// The separator is added outside the patterns because letters in a pattern are field symbols: the
// "a" of " at " would print AM or PM. Both halves format the same value, so they cannot disagree.
std::string joinedStamp(double date, const char* first, const char* separator, const char* second) {
    return universalDatetimeFormatted(date, first) + separator + universalDatetimeFormatted(date, second);
}

}  // namespace

std::string universalDatetimeFormatted(double date, const std::string& pattern) {
    // No locale is set, so the user's calendar shows through: with a Buddhist calendar, "y" prints
    // 2567 for 2024.
    foundation::NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    // Without a UTC zone the formatter stays on the process's time zone.
    formatter.setTimeZone(foundation::NSTimeZone::timeZoneWithAbbreviation("UTC"));
    return formatter.stringFromDate(date);
}

// Month and day are padded to two digits: 5 March 2024 gives "20240305" in the Gregorian calendar.
std::string dateID(double date) {
    return universalDatetimeFormatted(date, "yMMdd");
}
std::string timeID(double date) {
    return universalDatetimeFormatted(date, "HHmmss");
}
std::string datetimeID(double date) {
    return joinedStamp(date, "yMMdd", "", "HHmmss");
}
std::string date_timeID(double date) {
    return joinedStamp(date, "yMMdd", "_", "HHmmss");
}
std::string date_timeIDDashed(double date) {
    return joinedStamp(date, "yMMdd", "-", "HHmmss");
}
std::string timeMsID(double date) {
    return universalDatetimeFormatted(date, "HHmmss.SSS");
}
std::string date_timeMsID(double date) {
    return joinedStamp(date, "yMMdd", "_", "HHmmss.SSS");
}
std::string date_timeMsIDDashed(double date) {
    return joinedStamp(date, "yMMdd", "-", "HHmmss.SSS");
}
std::string dateIDDashed(double date) {
    return universalDatetimeFormatted(date, "y-MM-dd");
}
std::string timeIDDotted(double date) {
    return universalDatetimeFormatted(date, "HH.mm.ss");
}
std::string dateTimeIDDashed(double date) {
    return joinedStamp(date, "y-MM-dd", " ", "HH.mm.ss");
}
std::string dateAtTimeIDDashed(double date) {
    return joinedStamp(date, "y-MM-dd", " at ", "HH.mm.ss");
}
std::string timeMsIDDotted(double date) {
    return universalDatetimeFormatted(date, "HH.mm.ss.SSS");
}
std::string dateTimeMsIDDashed(double date) {
    return joinedStamp(date, "y-MM-dd", " ", "HH.mm.ss.SSS");
}
std::string dateAtTimeMsIDDashed(double date) {
    return joinedStamp(date, "y-MM-dd", " at ", "HH.mm.ss.SSS");
}
// Spaces, dashes and dots are literal in a pattern, so one formatter run gives the same text as
// dateTimeMsIDDashed.
std::string dateFormattedYearTimeMiliSecondsID(double date) {
    return universalDatetimeFormatted(date, "y-MM-dd HH.mm.ss.SSS");
}

std::string universalYear(double date) {
    return universalDatetimeFormatted(date, "y");
}
std::string componentYear(double date) {
    return universalDatetimeFormatted(date, "y");
}
std::string uMonth(double date) {
    return universalDatetimeFormatted(date, "MM");
}
std::string uDay(double date) {
    return universalDatetimeFormatted(date, "dd");
}

// Can differ from universalYear around New Year: 31 December 2023, 23:30 UTC, is already 2024 in a
// zone one hour ahead.
std::string year(double date) {
    foundation::NSDateFormatter formatter;
    formatter.setLocale(foundation::NSLocale::localeWithLocaleIdentifier("en_US"));
    formatter.setDateFormat("y");
    return formatter.stringFromDate(date);
}

std::string yearLocalized(double date) {
    foundation::NSDateFormatter formatter;
    formatter.setDateFormat("y");
    return formatter.stringFromDate(date);
}

}  // namespace kq
