#pragma once

#include <atomic>
#include <memory>

namespace foundation {

// Seconds between 1970-01-01 and 2001-01-01, the platform's reference date.
inline constexpr double kTimeIntervalSince1970 = 978307200.0;

// The time source of the main run loop and of [NSDate date].
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds; only differences matter.
    virtual double now() const = 0;
    // Wall-clock seconds since the reference date.
    virtual double date() const = 0;
};

class RealClock : public Clock {
public:
    double now() const override;
    double date() const override;
};

// A clock that moves only when a test advances it; safe to read from any thread.
class ManualClock : public Clock {
public:
    explicit ManualClock(double startDate = 788918400.0 /* 2026-01-01 00:00 UTC */) : startDate_(startDate) {}
    double now() const override { return now_.load(); }
    double date() const override { return startDate_ + now_.load(); }
    void setNow(double t) { now_.store(t); }
    void advance(double dt) { now_.store(now_.load() + dt); }

private:
    double startDate_;
    std::atomic<double> now_{0.0};
};

}  // namespace foundation
