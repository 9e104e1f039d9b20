/*
 * Turns one field of a set of date components into a measured phrase, using ICU's measure
 * formatter and the default locale at the time of the call. The style selects a width and the
 * allowed unit selects both the ICU unit and the field to read. Either choice can fail, and so can
 * ICU, and each failure gives no text. A new formatter has no usable style or unit, so both must
 * be set before it writes anything.
 */
#include "foundation/NSDateComponentsFormatter.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <memory>

#include "foundation/ICUDates.h"

namespace foundation {

namespace {

// The caller owns the result. A combined mask equals none of the cases and gives nullptr, which is
// how the one-unit rule is kept.
icu::MeasureUnit* createUnit(NSCalendarUnits unit, UErrorCode& status) {
    switch (unit) {
        case NSCalendarUnitYear:
            return icu::MeasureUnit::createYear(status);
        case NSCalendarUnitMonth:
            return icu::MeasureUnit::createMonth(status);
        case NSCalendarUnitWeekOfMonth:
        case NSCalendarUnitWeekOfYear:
            return icu::MeasureUnit::createWeek(status);
        case NSCalendarUnitDay:
            return icu::MeasureUnit::createDay(status);
        case NSCalendarUnitHour:
            return icu::MeasureUnit::createHour(status);
        case NSCalendarUnitMinute:
            return icu::MeasureUnit::createMinute(status);
        case NSCalendarUnitSecond:
            return icu::MeasureUnit::createSecond(status);
        default:
            return nullptr;
    }
}

std::optional<UMeasureFormatWidth> widthOf(NSDateComponentsFormatterUnitsStyle style) {
    switch (style) {
        case NSDateComponentsFormatterUnitsStyle::Abbreviated:
            return UMEASFMT_WIDTH_NARROW;
        case NSDateComponentsFormatterUnitsStyle::Brief:
        case NSDateComponentsFormatterUnitsStyle::Short:
            return UMEASFMT_WIDTH_SHORT;
        case NSDateComponentsFormatterUnitsStyle::Full:
            return UMEASFMT_WIDTH_WIDE;
        // Positional and SpellOut have no width here.
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> NSDateComponentsFormatter::stringFromDateComponents(
    const NSDateComponents& components) const {
    auto width = widthOf(unitsStyle_);
    if (!width) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::MeasureUnit> unit(createUnit(allowedUnits_, status));
    if (!unit || U_FAILURE(status)) return std::nullopt;
    // The mask is known to be a single unit by now, so the cast is exact. The two week units share
    // a measure word but not a field: with WeekOfMonth allowed, a value in weekOfYear is not read
    // and 0 is written.
    std::int64_t value = components.valueForComponent(static_cast<NSCalendarUnit>(allowedUnits_)).value_or(0);
    icu::MeasureFormat format(icu::Locale::getDefault(), *width, status);
    // The measure takes ownership of the unit, hence release(); keeping it in the unique_ptr too
    // would delete it twice.
    icu::Measure measure(icu::Formattable(value), unit.release(), status);
    // ICU calls do nothing once the status holds a failure, so one check covers both
    // constructions.
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, text, position, status);
    if (U_FAILURE(status) || text.isEmpty()) return std::nullopt;
    return icudates::utf8(text);
}

}  // namespace foundation
