#include "foundation/NSISO8601DateFormatter.h"

#include "foundation/NSDateFormatter.h"

namespace foundation {

namespace {

// Fixed fields and Latin digits whatever the user's locale; the zone designator is "Z" at offset zero.
NSDateFormatter internetDateTimeFormatter(const std::shared_ptr<NSTimeZone>& zone) {
    NSDateFormatter formatter;
    formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ssXXXXX");
    formatter.setTimeZone(zone);
    return formatter;
}

}  // namespace

std::string NSISO8601DateFormatter::stringFromDate(double date) const {
    return internetDateTimeFormatter(timeZone_).stringFromDate(date);
}

std::optional<double> NSISO8601DateFormatter::dateFromString(const std::string& text) const {
    return internetDateTimeFormatter(timeZone_).dateFromString(text);
}

}  // namespace foundation
