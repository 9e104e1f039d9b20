#pragma once

#include <cstdint>

namespace dispatch {

// A span of time for deadlines, in signed nanoseconds. Making one from a count that would overflow
// saturates at the largest or smallest span; never() stands for no deadline at all.
class DispatchTimeInterval {
public:
    static DispatchTimeInterval seconds(std::int64_t count);
    static DispatchTimeInterval milliseconds(std::int64_t count);
    static DispatchTimeInterval microseconds(std::int64_t count);
    static DispatchTimeInterval nanoseconds(std::int64_t count);
    static DispatchTimeInterval never();

    bool isNever() const { return never_; }
    std::int64_t nanosecondCount() const { return nanoseconds_; }

    bool operator==(const DispatchTimeInterval&) const = default;

private:
    DispatchTimeInterval(std::int64_t nanoseconds, bool never) : nanoseconds_(nanoseconds), never_(never) {}
    static DispatchTimeInterval scaled(std::int64_t count, std::int64_t nanosecondsPerUnit);

    std::int64_t nanoseconds_;
    bool never_;
};

}  // namespace dispatch
