/*
 * Names time zones and keeps ICU's default in step with the process's zone. resetSystemTimeZone()
 * replaces the default that defaultTimeZone() reads.
 */
#include "foundation/NSTimeZone.h"

#include <unicode/timezone.h>

#include <ctime>

namespace foundation {

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithAbbreviation(const std::string& abbreviation) {
    // Matching is case-sensitive, and the zone keeps the spelling given.
    if (abbreviation == "UTC" || abbreviation == "GMT") return std::make_shared<NSTimeZone>(abbreviation);
    return nullptr;
}

std::shared_ptr<NSTimeZone> NSTimeZone::defaultTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string name;
    id.toUTF8String(name);
    return std::make_shared<NSTimeZone>(name);
}

void NSTimeZone::resetSystemTimeZone() {
    tzset();
    // adoptDefault takes ownership of the detected zone, so it is not deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

}  // namespace foundation
