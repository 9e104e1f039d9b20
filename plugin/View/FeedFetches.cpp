#include "View/FeedFetches.h"

bool FeedFetches::isDue(const std::string& address, std::int64_t articlesCount, Reason reason,
                        double now) const {
    if (out_.count(address) > 0) return false;
    if (reason == Reason::Timer) return true;
    const bool sameFeed =
        lastEnded_ && lastEnded_->address == address && lastEnded_->articlesCount == articlesCount;
    return !(sameFeed && now - lastEnded_->at < kReuseInterval);
}

bool FeedFetches::begin(const std::string& address) {
    return out_.insert(address).second;
}

void FeedFetches::end(const std::string& address, std::int64_t articlesCount, double now) {
    out_.erase(address);
    lastEnded_ = Ended{address, articlesCount, now};
}
