#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSHTTPURLResponse.h"
#include "foundation/NSObject.h"
#include "foundation/NSURLSessionConfiguration.h"
#include "foundation/Value.h"

namespace foundation {

// One load of a URL. Created suspended by NSURLSession; resume() starts it. Once started, the loader
// holds what the task needs until the completion has run, so the caller need not keep the task.
class NSURLSessionDataTask : public NSObject {
public:
    // On success: the body (possibly empty) and the response, no error. On a transport failure: no
    // body, an error of NSURLErrorDomain, and the response when one had arrived.
    using CompletionHandler =
        std::function<void(std::optional<Value::Bytes> data, std::shared_ptr<NSHTTPURLResponse> response,
                           std::shared_ptr<NSError> error)>;

    NSURLSessionDataTask(std::string url, NSURLSessionConfiguration configuration,
                         CompletionHandler completion);

    // Starts the load; later calls do nothing.
    void resume();
    const std::string& URL() const { return url_; }

private:
    std::string url_;
    NSURLSessionConfiguration configuration_;
    CompletionHandler completion_;
    std::atomic<bool> resumed_{false};
};

}  // namespace foundation
