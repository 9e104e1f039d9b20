// Feeds texts to the date readers: no input may crash them, and a date they accept must read back the
// same from its own text (years 1000 AD on). The first byte chooses the pattern; the user is pinned to en_US
// in UTC.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kq/Classes/KqDate.h"
#include "foundation/NSISO8601DateFormatter.h"
#include "foundation/NSTimeZone.h"

namespace {

constexpr const char* kPatterns[] = {
    kq::kDateFormatDayTime,
    kq::kFormatMonthDayYear,
    kq::kDateFormatDayTimeVV,
    kq::kFormatDayNameMonthYearDayTimeSpaced,
    kq::kDateFormatFileScreenShotAtMilliSeconds,
    "y-M-d h:mm a",
    "EEEE, d MMMM y G",
};

bool sameDate(double a, double b) {
    return a == b || std::fabs(a - b) < 1e-3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Before the first date call, so that the user's locale is read from the environment as en_US.
    setenv("LC_ALL", "en_US", 1);
    setenv("TZ", "UTC", 1);
    foundation::NSTimeZone::resetSystemTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* pattern = kPatterns[data[0] % (sizeof kPatterns / sizeof *kPatterns)];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Years before 1000 and before Christ have texts that read as other years: a year of two digits is
    // taken as one near now, and patterns without the era read years of our era.
    auto date = kq::date(text, pattern);
    if (date && kq::formattedUS(*date, "G") == "AD" && kq::yearComponent(*date).value_or(0) >= 1000) {
        auto again = kq::date(kq::formattedLocalized(*date, pattern), pattern);
        if (!again || !sameDate(*again, *date)) __builtin_trap();
    }
    if (auto date = kq::isoDate(text)) {
        foundation::NSISO8601DateFormatter formatter;
        auto again = formatter.dateFromString(formatter.stringFromDate(*date));
        if (!again || *again != *date) __builtin_trap();
    }
    return 0;
}
