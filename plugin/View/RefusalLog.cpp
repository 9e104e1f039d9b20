/*
 * Counts repeated refusals per kind under a mutex and writes the log line after the lock is
 * released.
 */
#include "View/RefusalLog.h"

#include "foundation/SystemLog.h"

void RefusalLog::refuse(const std::string& kind, const std::string& line, double now) {
    std::size_t unsaid = 0;
    {
        std::lock_guard lock(mutex_);
        auto [it, first] = kinds_.try_emplace(kind);
        if (!first && now - it->second.loggedAt < kInterval) {
            ++it->second.unsaid;
            return;
        }
        unsaid = it->second.unsaid;
        // Lines at 0, 20 and 70 seconds: the second is only counted, the third tells of 1 more.
        it->second = Kind{now, 0};
    }
    foundation::NSLog(unsaid == 0 ? "%@" : "%@ (%@ more since the last such line)",
                      {line, std::to_string(unsaid)});
}
