#pragma once

#include <optional>
#include <string_view>

namespace feedkit {

// Reads the dates feeds carry into seconds since the reference date (2001-01-01 00:00:00 UTC).
class FeedDate {
public:
    // RFC 822 / RFC 2822 dates as RSS writes them, with the variants real feeds use: the weekday
    // optional and in any case or spelled out, one- or two-digit days, full month names, two-digit
    // years, missing seconds or fractional ones, numeric zones with or without a colon, the named
    // zones of RFC 822 and a few common others, no zone at all (UTC) and a trailing "(comment)".
    static std::optional<double> fromRFC822(std::string_view text);
    // RFC 3339 date-times, with or without fractional seconds ("T", "t" or a space between date and
    // time; "Z" or a numeric zone, none meaning UTC), and plain dates (midnight UTC).
    static std::optional<double> fromRFC3339(std::string_view text);
};

}  // namespace feedkit
