/*
 * Holds a load's URL, limits and completion until the first resume() passes them to the shared
 * loader.
 */
#include "foundation/NSURLSessionDataTask.h"

#include "foundation/URLLoader.h"

namespace foundation {

NSURLSessionDataTask::NSURLSessionDataTask(std::string url, NSURLSessionConfiguration configuration,
                                           CompletionHandler completion)
    : url_(std::move(url)), configuration_(configuration), completion_(std::move(completion)) {}

void NSURLSessionDataTask::resume() {
    // The atomic exchange lets one caller through; a second would pass on a completion already
    // moved away.
    if (resumed_.exchange(true)) return;
    URLLoader::shared().load(url_, configuration_, std::move(completion_));
}

}  // namespace foundation
