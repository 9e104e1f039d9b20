// Process-wide settings of every test program.
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "dispatch/WorkerPool.h"

// cpp-httplib comes as Debian's prebuilt library, built without ThreadSanitizer: the synchronisation
// inside it is invisible to the sanitizer, so what it reports from within the library is noise. The
// sanitizer reads this hook at start-up; other builds never call it.
// GLib (the session bus code) is prebuilt the same way: its threads hand work to one another through
// its own futex-based locks, which the sanitizer does not see either.
// libstdc++'s atomic shared pointer reads its pointer under a spin lock that it releases with relaxed
// order, so a store after a load on another thread looks unordered to the sanitizer though the lock
// keeps the two apart.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n"
           "race:std::_Sp_atomic\n"
           "race:libcpp-httplib.so\n"
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n";
}

namespace {

// cpp-httplib initialises OpenSSL with its exit-time cleanup, and a view that a test leaves polling may
// still be signing a query on a global queue when the test returns. Handlers registered later run
// earlier, so this one lets that work finish (within a bound) before OpenSSL frees its tables.
void finishBackgroundWork() {
    auto idle = std::make_shared<std::promise<void>>();
    auto future = idle->get_future();
    std::thread([idle] {
        dispatch::WorkerPool::shared().waitIdle();
        idle->set_value();
    }).detach();
    future.wait_for(std::chrono::seconds(5));
}

const bool registered = std::atexit(finishBackgroundWork) == 0;

// Nothing a test starts (the host included, which inherits the environment) reaches beyond loopback.
const bool loopbackOnly = setenv("ORVEX_LOOPBACK_ONLY", "1", 1) == 0;

}  // namespace
