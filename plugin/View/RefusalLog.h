#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// What a view refuses from its peers (a companion reply cut short, too long or too slow, an artwork too
// large), logged without the bodies: the first of a kind at once, then at most one line of that kind a
// minute, which tells how many went unsaid meanwhile, so a peer that repeats a bad reply twice a second
// cannot fill the system log. Safe from any thread.
class RefusalLog {
public:
    static constexpr double kInterval = 60.0;

    // Logs `line` unless a line of the same kind was logged less than kInterval seconds before `now`.
    void refuse(const std::string& kind, const std::string& line, double now);

private:
    struct Kind {
        double loggedAt = 0;
        std::size_t unsaid = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};
