#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSLocale.h"
#include "foundation/NSObject.h"
#include "foundation/NSTimeZone.h"

namespace foundation {

enum class NSDateFormatterStyle { NoStyle, ShortStyle, MediumStyle, LongStyle, FullStyle };

// Formats and reads dates (seconds since the reference date) with a Unicode Technical Standard #35
// pattern, or with the locale's date and time styles. Without a locale or time zone of its own it uses
// the user's locale, that locale's calendar, and the process's time zone, read at each call.
class NSDateFormatter : public NSObject {
public:
    // The pattern in use: the one set last, or the styles' pattern for the locale when styles were set
    // after it.
    std::string dateFormat() const;
    void setDateFormat(std::string pattern) {
        dateFormat_ = std::move(pattern);
        usesStyles_ = false;
    }
    // Setting a style replaces the pattern with the locale's pattern for the two styles.
    NSDateFormatterStyle dateStyle() const { return dateStyle_; }
    void setDateStyle(NSDateFormatterStyle style) {
        dateStyle_ = style;
        usesStyles_ = true;
    }
    NSDateFormatterStyle timeStyle() const { return timeStyle_; }
    void setTimeStyle(NSDateFormatterStyle style) {
        timeStyle_ = style;
        usesStyles_ = true;
    }
    // With a date style: the locale's words for near days ("today", "yesterday") in place of the date,
    // counted in calendar days from now (the run loop's clock); other days keep the styled date.
    bool doesRelativeDateFormatting() const { return doesRelativeDateFormatting_; }
    void setDoesRelativeDateFormatting(bool relative) { doesRelativeDateFormatting_ = relative; }
    // nullptr: the process's time zone.
    std::shared_ptr<NSTimeZone> timeZone() const {
        return timeZone_ ? timeZone_ : NSTimeZone::defaultTimeZone();
    }
    void setTimeZone(std::shared_ptr<NSTimeZone> zone) { timeZone_ = std::move(zone); }
    // nullptr: the user's locale.
    std::shared_ptr<NSLocale> locale() const { return locale_ ? locale_ : NSLocale::currentLocale(); }
    void setLocale(std::shared_ptr<NSLocale> locale) { locale_ = std::move(locale); }

    // The pattern that the locale uses for a template of fields ("yMMMd" gives "MMM d, y" in en_US);
    // nothing for an empty template or when the locale's data give none. No options are defined: pass 0.
    static std::optional<std::string> dateFormatFromTemplate(const std::string& dateTemplate,
                                                             unsigned options,
                                                             const std::shared_ptr<NSLocale>& locale);

    // The date's text; empty when the pattern cannot be used or the date is not a calendar date.
    std::string stringFromDate(double date) const;
    // Reads the whole text strictly with the pattern: fields in range, names where the pattern has names,
    // literals whole, white space only where the date's own text has it, nothing left over. Fields the
    // pattern lacks take their values of 1 January 1970, 00:00.
    std::optional<double> dateFromString(const std::string& text) const;

private:
    std::string dateFormat_;
    NSDateFormatterStyle dateStyle_ = NSDateFormatterStyle::NoStyle;
    NSDateFormatterStyle timeStyle_ = NSDateFormatterStyle::NoStyle;
    bool usesStyles_ = false;
    bool doesRelativeDateFormatting_ = false;
    std::shared_ptr<NSTimeZone> timeZone_;
    std::shared_ptr<NSLocale> locale_;
};

}  // namespace foundation
