#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/NSURLSessionConfiguration.h"
#include "foundation/NSURLSessionDataTask.h"

namespace foundation {

// Loads http and https URLs. Every session's tasks run on one loader thread, and every completion runs
// on the loader's own serial callback thread, never on the main thread.
class NSURLSession : public NSObject {
public:
    using CompletionHandler = NSURLSessionDataTask::CompletionHandler;

    // The process-wide session with the default configuration.
    static std::shared_ptr<NSURLSession> sharedSession();
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(
        const NSURLSessionConfiguration& configuration);

    explicit NSURLSession(const NSURLSessionConfiguration& configuration) : configuration_(configuration) {}
    const NSURLSessionConfiguration& configuration() const { return configuration_; }

    // A GET of `url` (an absolute http or https address) with no header, body or cookie of its own.
    // The task starts when resumed.
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithURL(const std::string& url,
                                                          CompletionHandler completion) const;

private:
    NSURLSessionConfiguration configuration_;
};

}  // namespace foundation
