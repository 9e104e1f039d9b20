#pragma once

#include <memory>
#include <string>

#include "foundation/NSURLSessionConfiguration.h"
#include "foundation/NSURLSessionDataTask.h"

namespace foundation {

// The engine behind NSURLSession: one loader thread drives every transfer (libcurl's multi interface),
// and one serial callback thread runs the completions in the order the transfers finish. Both threads
// start with the first load and live as long as the process.
class URLLoader {
public:
    static URLLoader& shared();

    // Safe from any thread. The completion runs exactly once, on the callback thread.
    void load(std::string url, NSURLSessionConfiguration configuration,
              NSURLSessionDataTask::CompletionHandler completion);

    URLLoader(const URLLoader&) = delete;
    URLLoader& operator=(const URLLoader&) = delete;

private:
    URLLoader();
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace foundation
