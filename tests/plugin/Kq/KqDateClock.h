#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Clock.h"
#include "support/ManualRunLoop.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

namespace orvex::test {

// A date from its UTC fields, worked out without any calendar code of the system under test.
constexpr double utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const double daysSince1970 = era * 146097.0 + dayOfEra - 719468;
    return daysSince1970 * 86400 + hour * 3600 + minute * 60 + second - foundation::kTimeIntervalSince1970;
}

// Tuesday, 5 March 2024, 14:07:09 UTC.
inline constexpr double kNow = utc(2024, 3, 5, 14, 7, 9);
inline constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

// Now pinned at kNow on the run loop's manual clock, the user in en_US, the process in UTC.
class KqDateClock : public ::testing::Test {
protected:
    ManualRunLoop runLoop;
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(kNow);
    UserLocale locale{"en_US"};
    ProcessTimeZone zone{"UTC"};

    KqDateClock() { runLoop.loop().setClock(clock); }
    void setNow(double date) { clock->setNow(date - kNow); }
};

}  // namespace orvex::test
