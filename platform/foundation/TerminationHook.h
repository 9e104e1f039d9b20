#pragma once

namespace foundation {

// Runs one function when the process ends: at exit() and, on SIGTERM or SIGINT where nothing else
// handles them (their disposition is the default), before the signal ends the process as it would have.
// The function runs on a thread of its own after a signal, so it may lock and write files; a second
// signal ends the process at once.
class TerminationHook {
public:
    // Once per process (a forked child arms again at its next call); later calls return at once.
    // `function` must be the same on every call and safe to run on any thread.
    static void arm(void (*function)());
};

}  // namespace foundation
