#pragma once

#include <memory>
#include <string>

#include "foundation/NSLocale.h"
#include "foundation/NSObject.h"
#include "foundation/NSTimeZone.h"

namespace foundation {

// Formats dates (seconds since the reference date) with a Unicode Technical Standard #35 pattern. Without
// a locale or time zone of its own it uses the user's locale, that locale's calendar, and the process's
// time zone, read at each format.
class NSDateFormatter : public NSObject {
public:
    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string pattern) { dateFormat_ = std::move(pattern); }
    // nullptr: the process's time zone.
    std::shared_ptr<NSTimeZone> timeZone() const {
        return timeZone_ ? timeZone_ : NSTimeZone::defaultTimeZone();
    }
    void setTimeZone(std::shared_ptr<NSTimeZone> zone) { timeZone_ = std::move(zone); }
    // nullptr: the user's locale.
    std::shared_ptr<NSLocale> locale() const { return locale_ ? locale_ : NSLocale::currentLocale(); }
    void setLocale(std::shared_ptr<NSLocale> locale) { locale_ = std::move(locale); }

    // The date's text; empty when the pattern cannot be used.
    std::string stringFromDate(double date) const;

private:
    std::string dateFormat_;
    std::shared_ptr<NSTimeZone> timeZone_;
    std::shared_ptr<NSLocale> locale_;
};

}  // namespace foundation
