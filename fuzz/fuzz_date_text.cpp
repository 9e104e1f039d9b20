// Feeds texts to the date readers: no input may crash them, and a date they accept must read back the
// same from its own text. The first byte chooses the pattern; the user is pinned to en_US in UTC.
#include <unicode/locid.h>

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
    setenv("TZ", "UTC", 1);
    foundation::NSTimeZone::resetSystemTimeZone();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* pattern = kPatterns[data[0] % (sizeof kPatterns / sizeof *kPatterns)];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (auto date = kq::date(text, pattern)) {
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
