#include "foundation/NSTimeZone.h"

#include <ctime>

#include "foundation/ICUDates.h"

namespace foundation {

namespace {

std::shared_ptr<const NSTimeZone::ICUZone> held(icu::TimeZone* zone) {
    return std::make_shared<const NSTimeZone::ICUZone>(std::unique_ptr<const icu::TimeZone>(zone));
}

}  // namespace

NSTimeZone::NSTimeZone(std::string name)
    : name_(std::move(name)),
      zone_(held(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name_)))) {}

NSTimeZone::NSTimeZone(std::string name, std::shared_ptr<const ICUZone> zone)
    : name_(std::move(name)), zone_(std::move(zone)) {}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithAbbreviation(const std::string& abbreviation) {
    // Made once: a zone never changes, and looking one up in the zone data costs more than the
    // formatting it is asked for. Never destroyed, so threads still formatting at exit keep it.
    static const auto* utc = new std::shared_ptr<NSTimeZone>(std::make_shared<NSTimeZone>("UTC"));
    static const auto* gmt = new std::shared_ptr<NSTimeZone>(std::make_shared<NSTimeZone>("GMT"));
    if (abbreviation == "UTC") return *utc;
    if (abbreviation == "GMT") return *gmt;
    return nullptr;
}

std::shared_ptr<NSTimeZone> NSTimeZone::defaultTimeZone() {
    icu::TimeZone* zone = icu::TimeZone::createDefault();
    icu::UnicodeString id;
    zone->getID(id);
    return std::make_shared<NSTimeZone>(icudates::utf8(id), held(zone));
}

void NSTimeZone::resetSystemTimeZone() {
    tzset();
    // adoptDefault takes ownership of the detected zone, so it is not deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

}  // namespace foundation
