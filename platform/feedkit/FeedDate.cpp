/*
 * Turns date text from feeds into seconds counted from the start of 2001 in UTC, or into nothing
 * when a part does not fit. Both entry points gather the parts in a CivilTime, and
 * secondsSinceReferenceDate then checks the calendar and clock ranges and does the day arithmetic,
 * so the readers before it mainly check the shape of the text. One entry point cuts the text into
 * tokens and uses them up in order (weekday, date, clock, zone); the other moves a position
 * through fields of fixed width. A helper that fails returns an absent value or false, and the
 * whole date is then refused.
 */
#include "feedkit/FeedDate.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/ASCII.h"

namespace feedkit {

namespace {

// Local clock time as written, not yet checked for range. The zero month and day are invalid on
// purpose of the range check, while the zero clock and offset stand for midnight UTC when the text
// gives neither.
struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    int offsetSeconds = 0;  // east of UTC
};

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be known to lie in 1 to 12, since it indexes the table.
int daysInMonth(int y, int m) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so that a leap day falls at its end and shifts no later month.
    // January 2001 thus belongs to year 2000.
    y -= m <= 2;
    // Eras are blocks of 400 years, each 146097 days long. Subtracting 399 first makes the
    // division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The -3 wraps around as unsigned, but the sum comes out right: March gives 0 and February 11.
    // For 2001-01-01 this is (153 * 10 + 2) / 5 + 0 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 2001-01-01: 5 * 146097 + 306 -
    // 719468 = 11323.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<double> secondsSinceReferenceDate(const CivilTime& t) {
    // The month is tested before daysInMonth uses it as an index, so the order matters. Seconds
    // may run up to, but not including, 61 to admit a leap second, which then counts as the first
    // second of the next minute.
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second < 0 ||
        t.second >= 61)
        return std::nullopt;
    static const std::int64_t referenceDay = daysFromCivil(2001, 1, 1);
    const std::int64_t days =
        daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    // The offset is subtracted because zones east of UTC are ahead of it: 2001-01-01 05:00 at
    // +0500 gives 18000 - 18000 = 0. Dates before 2001 come out negative.
    return static_cast<double>((days - referenceDay) * 86400 + t.hour * 3600 + t.minute * 60 -
                               t.offsetSeconds) +
           t.second;
}

using foundation::asciiLowercase;
using foundation::isASCIIDigit;

// ".250" as 0.25, without the C library's locale-dependent number reading.
double fractionValue(std::string_view digits) {
    double value = 0, scale = 1;
    // Digits past the fifteenth are ignored, being about as fine as a double can hold. The caller
    // must have checked that all are digits.
    for (char c : digits.substr(0, 15)) {
        scale /= 10;
        value += (c - '0') * scale;
    }
    return value;
}

bool allDigits(std::string_view s) {
    // Empty text is refused, so a missing field cannot pass as zero.
    if (s.empty()) return false;
    for (char c : s)
        if (!isASCIIDigit(c)) return false;
    return true;
}

// Has no overflow check; callers pass at most four characters, already known to be digits.
int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// Reads `count` digits at `pos`, moving past them.
std::optional<int> readDigits(std::string_view s, std::size_t& pos, std::size_t count) {
    // On failure `pos` stays where it was. The count is exact, so "6" does not satisfy a two-digit
    // field.
    if (pos + count > s.size()) return std::nullopt;
    std::string_view part = s.substr(pos, count);
    if (!allDigits(part)) return std::nullopt;
    pos += count;
    return toInt(part);
}

// "+0500", "-05:00", "+05", "+5": seconds east of UTC.
std::optional<int> numericZone(std::string_view z) {
    if (z.size() < 2 || (z[0] != '+' && z[0] != '-')) return std::nullopt;
    const int sign = z[0] == '-' ? -1 : 1;
    std::string digits;
    for (std::size_t i = 1; i < z.size(); ++i) {
        // A colon is allowed only after two hour digits: "-05:00" collects "0500", while "+5:00"
        // is refused.
        if (z[i] == ':' && i == 3) continue;
        if (!isASCIIDigit(z[i])) return std::nullopt;
        digits += z[i];
    }
    int hours, minutes = 0;
    // Four digits are hours and minutes, one or two are hours alone. Three digits, or a colon with
    // no minutes after it as in "+05:", are refused.
    if (digits.size() == 4) {
        hours = toInt(std::string_view(digits).substr(0, 2));
        minutes = toInt(std::string_view(digits).substr(2, 2));
    } else if (digits.size() <= 2 && z.find(':') == std::string_view::npos) {
        hours = toInt(digits);
    } else {
        return std::nullopt;
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

// Expects lower case. An unknown name is absent rather than UTC, which makes the caller refuse the
// date instead of shifting it silently.
std::optional<int> namedZone(const std::string& zone) {
    struct Named {
        const char* name;
        int hours, minutes;
    };
    static constexpr Named zones[] = {
        {"ut", 0, 0},    {"utc", 0, 0},   {"gmt", 0, 0},   {"z", 0, 0},     {"est", -5, 0},  {"edt", -4, 0},
        {"cst", -6, 0},  {"cdt", -5, 0},  {"mst", -7, 0},  {"mdt", -6, 0},  {"pst", -8, 0},  {"pdt", -7, 0},
        {"akst", -9, 0}, {"akdt", -8, 0}, {"hst", -10, 0}, {"wet", 0, 0},   {"west", 1, 0},  {"bst", 1, 0},
        {"cet", 1, 0},   {"cest", 2, 0},  {"met", 1, 0},   {"mest", 2, 0},  {"eet", 2, 0},   {"eest", 3, 0},
        {"msk", 3, 0},   {"ist", 5, 30},  {"jst", 9, 0},   {"kst", 9, 0},   {"hkt", 8, 0},   {"sgt", 8, 0},
        {"awst", 8, 0},  {"acst", 9, 30}, {"aest", 10, 0}, {"aedt", 11, 0}, {"nzst", 12, 0}, {"nzdt", 13, 0},
    };
    // The sign comes from the hours and covers the minutes too, so both count in the same
    // direction: "ist" gives 5 * 3600 + 30 * 60 = 19800.
    for (const auto& z : zones)
        if (zone == z.name) return (z.hours < 0 ? -1 : 1) * (std::abs(z.hours) * 3600 + z.minutes * 60);
    // RFC 822's military letters: their signs were specified backwards, so RFC 2822 reads them as UTC.
    if (zone.size() == 1 && zone[0] >= 'a' && zone[0] <= 'z' && zone[0] != 'j') return 0;
    return std::nullopt;
}

// "GMT+0100", "UTC-05:00" and the like, then plain named or numeric zones.
std::optional<int> zoneOffset(std::string_view token) {
    std::string lower = asciiLowercase(token);
    // A prefix counts only when a sign follows, so plain "GMT" goes on to the table below.
    // "GMT+0100" leaves "+0100", which is 3600; if that rest is malformed, the token is refused
    // without trying the other forms.
    for (const char* prefix : {"gmt", "utc", "ut"}) {
        std::string_view p(prefix);
        if (lower.size() > p.size() && lower.compare(0, p.size(), p) == 0 &&
            (lower[p.size()] == '+' || lower[p.size()] == '-'))
            return numericZone(std::string_view(lower).substr(p.size()));
    }
    if (auto numeric = numericZone(lower)) return numeric;
    return namedZone(lower);
}

std::optional<int> monthNumber(std::string_view token) {
    static constexpr const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr const char* fullMonths[] = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};
    std::string lower = asciiLowercase(token);
    // Abbreviations may end in a dot: "Sept." becomes "sept", which is matched apart from the two
    // tables.
    if (lower.size() > 1 && lower.back() == '.') lower.pop_back();
    for (int i = 0; i < 12; ++i)
        if (lower == months[i] || lower == fullMonths[i]) return i + 1;
    if (lower == "sept") return 9;
    return std::nullopt;
}

// The name is only recognised so that it can be skipped; it is not compared with the date, and a
// wrong weekday does no harm.
bool isWeekday(std::string_view token) {
    static constexpr const char* days[] = {"mon",      "tue",    "wed",     "thu",       "fri",      "sat",
                                           "sun",      "monday", "tuesday", "wednesday", "thursday", "friday",
                                           "saturday", "sunday", "tues",    "thur",      "thurs"};
    std::string lower = asciiLowercase(token);
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    for (const char* d : days)
        if (lower == d) return true;
    return false;
}

// "14:03", "14:03:09", "14:03:09.250".
bool readClock(std::string_view token, CivilTime& t) {
    std::size_t pos = 0;
    const std::size_t firstColon = token.find(':');
    // The hour may have one or two digits, so its width is taken from the colon: "9:05" reads one
    // digit.
    if (firstColon == std::string_view::npos || firstColon == 0 || firstColon > 2) return false;
    auto hour = readDigits(token, pos, firstColon);
    if (!hour || pos >= token.size() || token[pos++] != ':') return false;
    auto minute = readDigits(token, pos, 2);
    if (!minute) return false;
    t.hour = *hour;
    t.minute = *minute;
    t.second = 0;
    // The token must be used up at one of the permitted ends. "14:03Z" fails, because a zone has
    // to be a token of its own here.
    if (pos == token.size()) return true;
    if (token[pos++] != ':') return false;
    auto second = readDigits(token, pos, 2);
    if (!second) return false;
    t.second = *second;
    if (pos == token.size()) return true;
    if (token[pos] != '.' && token[pos] != ',') return false;
    std::string_view fraction = token.substr(pos + 1);
    if (!allDigits(fraction)) return false;
    t.second += fractionValue(fraction);
    return true;
}

// The tokens are views into `text`, which must outlive them, and none is empty. Commas separate
// like white space, so "Mon,02 Jun" needs no blank after the comma.
std::vector<std::string_view> rfc822Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '(') break;  // a trailing comment, such as "(UTC)"
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ',' && text[i] != '(' &&
               text[i] != '\r' && text[i] != '\n')
            ++i;
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

int expandYear(std::string_view digits) {
    int year = toInt(digits);
    // Two digits split at 50: "49" is 2049 and "50" is 1950. Three digits count from 1900, so
    // "125" is 2025.
    if (digits.size() == 2) return year < 50 ? 2000 + year : 1900 + year;
    if (digits.size() == 3) return 1900 + year;
    return year;
}

}  // namespace

std::optional<double> FeedDate::fromRFC822(std::string_view text) {
    std::vector<std::string_view> tokens = rfc822Tokens(text);
    std::size_t next = 0;
    if (next < tokens.size() && isWeekday(tokens[next])) ++next;
    // "02-Jun-2025" (RFC 850) splits into the three date tokens.
    std::vector<std::string_view> date;
    // A token that begins with a sign is not taken for a dashed date. The first character can be
    // read because tokens are never empty.
    if (next < tokens.size() && tokens[next].find('-') != std::string_view::npos &&
        !(tokens[next][0] == '-' || tokens[next][0] == '+')) {
        std::string_view t = tokens[next++];
        // Exactly two dashes are required; for "02-Jun-2025" they stand at 2 and 6.
        std::size_t a = t.find('-'), b = t.find('-', a + 1);
        if (b == std::string_view::npos || t.find('-', b + 1) != std::string_view::npos) return std::nullopt;
        date = {t.substr(0, a), t.substr(a + 1, b - a - 1), t.substr(b + 1)};
    } else {
        for (int k = 0; k < 3 && next < tokens.size(); ++k) date.push_back(tokens[next++]);
    }
    if (date.size() != 3) return std::nullopt;
    CivilTime t;
    if (!allDigits(date[0]) || date[0].size() > 2) return std::nullopt;
    t.day = toInt(date[0]);
    auto month = monthNumber(date[1]);
    if (!month || !allDigits(date[2]) || date[2].size() < 2 || date[2].size() > 4) return std::nullopt;
    t.month = *month;
    t.year = expandYear(date[2]);
    // The clock is required here, unlike in fromRFC3339, where a bare date will do.
    if (next >= tokens.size() || !readClock(tokens[next++], t)) return std::nullopt;
    if (next < tokens.size()) {
        auto offset = zoneOffset(tokens[next++]);
        if (!offset) return std::nullopt;
        t.offsetSeconds = *offset;
    }
    // A leftover token means the text was not understood in full, so the date is refused rather
    // than guessed from its beginning.
    if (next != tokens.size()) return std::nullopt;
    return secondsSinceReferenceDate(t);
}

std::optional<double> FeedDate::fromRFC3339(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    CivilTime t;
    std::size_t pos = 0;
    auto year = readDigits(text, pos, 4);
    // The bounds test comes before the read, and the read itself steps past the separator. Fields
    // have a fixed width, so "2025-6-2" is refused.
    if (!year || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    auto month = readDigits(text, pos, 2);
    if (!month || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    auto day = readDigits(text, pos, 2);
    if (!day) return std::nullopt;
    t.year = *year;
    t.month = *month;
    t.day = *day;
    if (pos == text.size()) return secondsSinceReferenceDate(t);
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
    ++pos;
    auto hour = readDigits(text, pos, 2);
    if (!hour || pos >= text.size() || text[pos++] != ':') return std::nullopt;
    auto minute = readDigits(text, pos, 2);
    if (!minute) return std::nullopt;
    t.hour = *hour;
    t.minute = *minute;
    // Seconds may be left out, as in "2025-06-02T14:03Z"; they then stay zero.
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto second = readDigits(text, pos, 2);
        if (!second) return std::nullopt;
        t.second = *second;
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            std::size_t start = ++pos;
            while (pos < text.size() && isASCIIDigit(text[pos])) ++pos;
            if (pos == start) return std::nullopt;
            t.second += fractionValue(text.substr(start, pos - start));
        }
    }
    // Whatever remains must be a zone in full. Named zones such as "GMT" are not read here, nor is
    // a zone set off by a blank.
    std::string_view zone = text.substr(pos);
    if (zone == "Z" || zone == "z") {
        t.offsetSeconds = 0;
    } else if (!zone.empty()) {
        auto offset = numericZone(zone);
        if (!offset) return std::nullopt;
        t.offsetSeconds = *offset;
    }
    return secondsSinceReferenceDate(t);
}

}  // namespace feedkit
