#include "foundation/NSISO8601DateFormatter.h"

#include <string_view>

#include "foundation/ASCII.h"
#include "foundation/NSDateFormatter.h"

namespace foundation {

namespace {

// RFC 3339's date-time without a fraction: "yyyy-MM-ddTHH:mm:ss", then "Z" or an offset "+hh:mm" or
// "-hh:mm", in ASCII. ICU's reading of the pattern alone also takes other digits, zone names ("UTC",
// "GMT+01:00") and offsets without their colon or minutes.
bool isInternetDateTime(std::string_view text) {
    constexpr std::string_view kDateTime = "dddd-dd-ddTdd:dd:dd";
    auto matches = [](std::string_view part, std::string_view shape) {
        if (part.size() != shape.size()) return false;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (shape[i] == 'd' ? !isASCIIDigit(part[i]) : part[i] != shape[i]) return false;
        }
        return true;
    };
    if (text.size() < kDateTime.size() || !matches(text.substr(0, kDateTime.size()), kDateTime)) return false;
    const std::string_view zone = text.substr(kDateTime.size());
    if (zone == "Z") return true;
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-') || !matches(zone.substr(1), "dd:dd")) return false;
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    return hours <= 23 && minutes <= 59;
}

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
    if (!isInternetDateTime(text)) return std::nullopt;
    return internetDateTimeFormatter(timeZone_).dateFromString(text);
}

}  // namespace foundation
