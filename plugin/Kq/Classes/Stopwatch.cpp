/*
 * Measures total and lap times on the main run loop's clock and writes one line per lap.
 * Construction goes through reset, which sets the starting instants; lap then compares the new
 * time with the stored laps, prints, and stores it for the next call. Muting suppresses only the
 * printing, so silent laps still count in later comparisons.
 */
#include "Kq/Classes/Stopwatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kq/Classes/KqShorthands+Numbers.h"
#include "foundation/NSRunLoop.h"
#include "foundation/StandardOutput.h"

namespace {

double currentInstant() {
    return foundation::NSRunLoop::mainRunLoop().clock()->date();
}

constexpr const char* kMarkerShortest = "\U0001F7E2(min)";
constexpr const char* kMarkerLongest = "\U0001F534(max)";

}  // namespace

Stopwatch::Stopwatch() {
    reset();
}

Stopwatch::Stopwatch(bool showMillisecondsAsUnits) : multiplyBy1000(showMillisecondsAsUnits) {
    reset();
}

Stopwatch::Stopwatch(const std::string& name) : Stopwatch() {
    title = name;
}

void Stopwatch::lap(const std::string& label, std::int64_t decimals) {
    const double now = currentInstant();
    const double total = now - start.value_or(now);
    const double lapTime = lastLap ? now - *lastLap : 0;

    // In milliseconds the first three decimals of a second become whole units.
    auto timeText = [&](double seconds) {
        if (!multiplyBy1000) return kq::formatLocale(seconds, decimals);
        // With 5 decimals, 0.01234 seconds becomes 12.34 with 2 decimals; fewer than 3 requested
        // decimals give none.
        return kq::formatLocale(seconds * 1000, std::max<std::int64_t>(decimals - 3, 0));
    };
    std::string line =
        "\u23F1- " + timeText(total) + ", Lap " + std::to_string(laps) + ": " + timeText(lapTime) + " ";
    if (title && !title->empty()) line += *title + " ";
    line += label + "  ";

    // The extremes are taken before this lap is stored; otherwise it could never be below the
    // shortest or above the longest. The comparisons are strict, so a tie gets no marker.
    const double shortest = intervals.empty() ? 0 : *std::min_element(intervals.begin(), intervals.end());
    const double longest = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    intervals.push_back(lapTime);
    if (laps != 0) {
        if (lapTime < shortest)
            line += kMarkerShortest;
        else if (lapTime > longest)
            line += kMarkerLongest;
    }
    line += " ";
    // A previous lap of no length gives no ratio, not an infinite or undefined one.
    if (lastLapTime && *lastLapTime != 0) {
        const double ratio = lapTime / *lastLapTime;
        // A 3-second lap after a 2-second one gives 1.5 with one decimal; ratios above 10 are
        // shown without decimals.
        line += kq::format(ratio, std::fabs(ratio) <= 10 ? 1 : 0) + "x";
    }
    if (!isMuted) foundation::StandardOutput::writeLine(line);

    lastLap = now;
    // Stops at the largest value, since signed overflow would be undefined.
    if (laps < std::numeric_limits<std::int64_t>::max()) ++laps;
    lastLapTime = lapTime;
}

void Stopwatch::silentLap() {
    // The previous setting is put back afterwards, so the override covers this one lap.
    const bool saved = isMuted;
    isMuted = true;
    lap();
    isMuted = saved;
}

void Stopwatch::lapUnmuted() {
    const bool saved = isMuted;
    isMuted = false;
    lap();
    isMuted = saved;
}

void Stopwatch::reset() {
    start = currentInstant();
    // The first lap therefore runs from the reset: reset at 100 and lap at 102.5 give 2.5 for both
    // total and lap time.
    lastLap = start;
    laps = 1;
}
