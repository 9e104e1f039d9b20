#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A lap timer: wall-clock time since the last reset. Each lap prints one line to standard output with
// the total, the lap time, a marker for a new shortest or longest lap and the ratio to the previous
// lap. No lock: a stopwatch belongs to the thread that uses it. Instants come from [NSDate date] (the
// main run loop's clock), as seconds since the reference date.
class Stopwatch {
public:
    std::optional<double> start;        // the last reset
    std::optional<double> lastLap;      // the previous lap, or the reset
    std::optional<double> lastLapTime;  // seconds; survives reset()
    std::int64_t laps = 0;              // the number the next lap prints
    std::vector<double> intervals;      // every lap's seconds, in order; survives reset()
    std::optional<std::string> title;   // printed before the label when not empty
    bool isMuted = false;               // laps still advance the state, print nothing
    bool useForDebugOnly = false;
    // Times shown as whole milliseconds (with the decimals beyond the third of a second, if any).
    bool multiplyBy1000 = false;

    Stopwatch();
    explicit Stopwatch(bool showMillisecondsAsUnits);
    explicit Stopwatch(const std::string& name);
    explicit Stopwatch(const char* name) : Stopwatch(std::string(name ? name : "")) {}

    void useForDebugOnlyWatch() { useForDebugOnly = true; }
    bool isDebug() const { return useForDebugOnly; }

    // Takes a lap: prints the line (unless muted) and moves lastLap, laps, lastLapTime and intervals.
    void lap(const std::string& label, std::int64_t decimals);
    void addLap(const std::string& label) { lap(label, 3); }
    void lap() { lap("", 3); }
    // One lap muted, or one lap printed, whatever isMuted says; isMuted is left as it was.
    void silentLap();
    void lapSilent() { silentLap(); }
    void lapUnmuted();
    // Restarts the total and the numbering at 1; the lap history stays.
    void reset();
    void mute() { isMuted = true; }
};
