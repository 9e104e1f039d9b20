#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// The feed fetches of one view, on the main thread. Every track change refreshes the inputs, and each
// refresh would fetch the feed again: instead at most one fetch of an address is out at a time, and a
// refresh while it is out, or soon after it ended, is served by its result. The feed timer and a new
// address (or article cap) still fetch.
class FeedFetches {
public:
    // How long after a fetch ended a refresh of the same feed is still served by its result.
    static constexpr double kReuseInterval = 60.0;

    enum class Reason { Refresh, Timer };

    // Whether the feed update should fetch `address` now, `now` on the main run loop's clock.
    bool isDue(const std::string& address, std::int64_t articlesCount, Reason reason, double now) const;
    // Marks a fetch of `address` out; false when one is out already.
    bool begin(const std::string& address);
    // The fetch of `address` has ended and its result, built with `articlesCount`, has been handled.
    void end(const std::string& address, std::int64_t articlesCount, double now);

private:
    struct Ended {
        std::string address;
        std::int64_t articlesCount = 0;
        double at = 0;
    };
    std::set<std::string> out_;
    std::optional<Ended> lastEnded_;
};
