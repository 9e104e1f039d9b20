/*
 * Runs a hook when the process exits or is told to stop by a signal. Arming starts a thread that
 * waits on a pipe; the signal handler only writes one byte to it, as very little is allowed inside
 * a handler, and the thread runs the hook before raising the signal again. Atomics hold the state
 * the handler reads.
 */
#include "foundation/TerminationHook.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace foundation {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};

void (*hookFunction)() = nullptr;
std::mutex armMutex;
bool exitHandlerRegistered = false;
// The process whose thread reads wakeFd: a forked child must not wake its parent's thread.
std::atomic<pid_t> armedProcess{0};
std::atomic<int> wakeFd{-1};
std::atomic<int> caughtSignal{0};

// The unblocking matters on the hook thread, which blocks every signal: the raised one would stay
// pending there.
void endAsTheDefaultWould(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void onSignal(int signal) {
    // The interrupted code may be about to read errno, so write() must not change it.
    int savedErrno = errno;
    int expected = 0;
    int fd = wakeFd.load();
    if (armedProcess.load() == ::getpid() && fd >= 0 &&
        caughtSignal.compare_exchange_strong(expected, signal)) {
        unsigned char byte = 1;
        if (::write(fd, &byte, 1) == 1) {
            errno = savedErrno;
            return;
        }
    }
    endAsTheDefaultWould(signal);
}

void runAfterSignal(int readFd) {
    unsigned char byte = 0;
    while (::read(readFd, &byte, 1) < 0 && errno == EINTR) {
    }
    hookFunction();
    endAsTheDefaultWould(caughtSignal.load());
}

void runAtExit() {
    if (hookFunction) hookFunction();
}

}  // namespace

void TerminationHook::arm(void (*function)()) {
    pid_t self = ::getpid();
    if (armedProcess.load() == self) return;
    std::lock_guard lock(armMutex);
    if (armedProcess.load() == self) return;
    hookFunction = function;
    // A forked child inherits the registration together with this flag, so it does not register
    // twice.
    if (!exitHandlerRegistered) exitHandlerRegistered = std::atexit(runAtExit) == 0;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // The thread blocks every signal, so it never takes one meant for another thread.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        std::thread(runAfterSignal, fds[0]).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    // In a forked child the inherited pipe belongs to the parent's thread; it is left as it is.
    wakeFd.store(fds[1]);
    caughtSignal.store(0);
    // Stored after the pipe and the cleared signal: in a forked child the inherited handler is
    // already active, and this store lets it use them.
    armedProcess.store(self);
    for (int signal : handledSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction handler {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        sigaction(signal, &handler, nullptr);
    }
}

}  // namespace foundation
