#pragma once

#include <cstddef>

namespace foundation {

// The bounds every load of a session keeps, so no peer can exhaust memory or hold a task forever.
struct NSURLSessionConfiguration {
    static NSURLSessionConfiguration defaultSessionConfiguration() { return {}; }

    // Seconds to establish the connection.
    double timeoutIntervalForConnection = 10.0;
    // Seconds for the whole load, redirects included.
    double timeoutIntervalForResource = 60.0;
    // Largest body accepted (after content decoding); a longer one fails the load.
    std::size_t maximumBodyBytes = std::size_t{64} << 20;
    // Redirects followed before the load fails.
    long maximumRedirects = 10;
};

}  // namespace foundation
