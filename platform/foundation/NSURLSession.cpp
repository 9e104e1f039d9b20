/*
 * Creates sessions and the tasks that load URLs for them. A session holds just a configuration,
 * which is copied into each task it makes; nothing is loaded until the task is resumed.
 */
#include "foundation/NSURLSession.h"

namespace foundation {

std::shared_ptr<NSURLSession> NSURLSession::sharedSession() {
    // Never destroyed: background queues may still start loads while the process exits.
    static const auto* session = new std::shared_ptr<NSURLSession>(
        std::make_shared<NSURLSession>(NSURLSessionConfiguration::defaultSessionConfiguration()));
    return *session;
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(
    const NSURLSessionConfiguration& configuration) {
    return std::make_shared<NSURLSession>(configuration);
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithURL(const std::string& url,
                                                                    CompletionHandler completion) const {
    // The session keeps no reference to the task, so the two may be released independently.
    return std::make_shared<NSURLSessionDataTask>(url, configuration_, std::move(completion));
}

}  // namespace foundation
