/*
 * Runs one detached thread that sleeps in epoll_wait, then calls the handlers of ready descriptors
 * and the blocks whose time has come. Other threads change the watches and timers under State's
 * mutex; a new timer also writes to an eventfd, which makes the thread work out its sleep again.
 * Handlers and blocks run with the mutex released, so they can call watch, unwatch and after
 * themselves.
 */
#include "foundation/DescriptorMonitor.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace foundation {

namespace {
using Clock = std::chrono::steady_clock;
// Watch tokens start at 1, which leaves 0 for the eventfd, for a failed watch and for "no handler
// running".
constexpr std::uint64_t kWakeToken = 0;
}  // namespace

struct DescriptorMonitor::State {
    std::mutex mutex;
    std::condition_variable idle;
    int epoll = -1;
    int wake = -1;
    std::thread::id thread;
    Token nextToken = 1;
    struct Watch {
        int fd;
        // Shared so that the loop's own reference keeps the handler alive when it is unwatched
        // during its call.
        std::shared_ptr<Handler> handler;
    };
    std::map<Token, Watch> watches;
    Token running = 0;
    // Ordered by due time, so the first entry is the next one; blocks due at the same instant can
    // coexist.
    std::multimap<Clock::time_point, std::function<void()>> timers;
};

DescriptorMonitor& DescriptorMonitor::shared() {
    // Never destroyed: children may still be reaped while the process exits.
    static DescriptorMonitor* monitor = new DescriptorMonitor();
    return *monitor;
}

DescriptorMonitor::DescriptorMonitor() : state_(new State) {
    state_->epoll = epoll_create1(EPOLL_CLOEXEC);
    state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeToken;
    epoll_ctl(state_->epoll, EPOLL_CTL_ADD, state_->wake, &event);
    std::thread thread([this] { run(); });
    state_->thread = thread.get_id();
    thread.detach();
}

bool DescriptorMonitor::isMonitorThread() const {
    return std::this_thread::get_id() == state_->thread;
}

DescriptorMonitor::Token DescriptorMonitor::watch(int fd, Handler handler) {
    // Held from registration to insertion: an event that fires at once makes run wait here, and it
    // then finds the watch.
    std::lock_guard lock(state_->mutex);
    Token token = state_->nextToken++;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = token;
    if (epoll_ctl(state_->epoll, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
    state_->watches[token] = {fd, std::make_shared<Handler>(std::move(handler))};
    return token;
}

void DescriptorMonitor::unwatch(Token token) {
    std::unique_lock lock(state_->mutex);
    auto found = state_->watches.find(token);
    if (found != state_->watches.end()) {
        epoll_ctl(state_->epoll, EPOLL_CTL_DEL, found->second.fd, nullptr);
        state_->watches.erase(found);
    }
    // Once erased, the handler cannot be started again, so only a call under way matters. On the
    // monitor's own thread, a handler that unwatches itself would wait for its own end.
    if (!isMonitorThread()) state_->idle.wait(lock, [&] { return state_->running != token; });
}

void DescriptorMonitor::after(double seconds, std::function<void()> block) {
    // A negative, NaN or infinite delay counts as zero.
    const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    {
        std::lock_guard lock(state_->mutex);
        state_->timers.emplace(
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay)),
            std::move(block));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state_->wake, &one, sizeof one);
}

void DescriptorMonitor::run() {
    constexpr int kBatch = 16;
    epoll_event events[kBatch];
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->timers.empty()) {
                // Rounded up, because rounding 0.4 ms down to 0 would spin until the timer is due.
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(state_->timers.begin()->first -
                                                                         Clock::now());
                // An overdue timer gives 0, since -1 would mean no limit. The cap only causes an
                // early look: a 90 second wait sleeps 60, then 30.
                timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(wait.count(), 60'000)));
            }
        }
        int count = epoll_wait(state_->epoll, events, kBatch, timeout);
        // A failed or interrupted wait returns -1, which skips the handlers but still checks the
        // timers.
        for (int i = 0; i < count; ++i) {
            const Token token = events[i].data.u64;
            if (token == kWakeToken) {
                std::uint64_t drained = 0;
                [[maybe_unused]] ssize_t n = ::read(state_->wake, &drained, sizeof drained);
                continue;
            }
            std::shared_ptr<Handler> handler;
            {
                std::lock_guard lock(state_->mutex);
                auto found = state_->watches.find(token);
                if (found == state_->watches.end()) continue;  // unwatched by an earlier handler
                handler = found->second.handler;
                state_->running = token;
            }
            // A closed pipe with unread bytes still counts as readable; the hang-up is reported
            // once they are drained.
            const bool hungUp = (events[i].events & (EPOLLHUP | EPOLLERR)) && !(events[i].events & EPOLLIN);
            (*handler)(hungUp);
            handler.reset();  // what it captured goes before an unwatch waiting for it returns
            {
                std::lock_guard lock(state_->mutex);
                state_->running = 0;
            }
            state_->idle.notify_all();
        }
        for (;;) {
            std::function<void()> due;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->timers.empty() || state_->timers.begin()->first > Clock::now()) break;
                // Taken out before it runs, so the block can add timers without disturbing this
                // loop.
                due = std::move(state_->timers.begin()->second);
                state_->timers.erase(state_->timers.begin());
            }
            due();
        }
    }
}

}  // namespace foundation
