#include "foundation/NSRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace foundation {

NSRunLoop& NSRunLoop::mainRunLoop() {
    // Never destroyed: worker threads may still hand work to it while the process exits.
    static NSRunLoop* loop = new NSRunLoop();
    return *loop;
}

// Non-blocking, so that the draining read in pollSources ends instead of hanging. If the eventfd
// can't be opened, the descriptor stays negative: wake() skips it and poll ignores its slot.
NSRunLoop::NSRunLoop() : clock_(std::make_shared<RealClock>()) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Deadlines already in the schedule are absolute times of the previous clock and are not
// converted.
void NSRunLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::shared_ptr<Clock> NSRunLoop::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

double NSRunLoop::now() const {
    return clock()->now();
}

NSRunLoop::Token NSRunLoop::schedule(double delay, Block block, const void* target) {
    return add(delay, Entry{std::move(block), target, false});
}

NSRunLoop::Token NSRunLoop::scheduleInCommonModes(double delay, Block block) {
    return add(delay, Entry{std::move(block), nullptr, true});
}

NSRunLoop::Token NSRunLoop::add(double delay, Entry entry) {
    Token token;
    {
        std::lock_guard lock(mutex_);
        // Written as a negated test so that NaN becomes 0 as well; a NaN in a key would break the
        // map's ordering.
        if (!(delay > 0.0)) delay = 0.0;
        token = nextSequence_++;
        // Reads clock_ directly, because clock() would lock the same non-recursive mutex again.
        // With the clock at 10.0, a delay of 0.5 and token 7 give the key (10.5, 7).
        Key key{clock_->now() + delay, token};
        schedule_.emplace(key, std::move(entry));
        keys_.emplace(token, key);
    }
    // A repeating frame timer reschedules itself 60 times a second: a wake-up each time would double
    // the idle loop's system calls.
    wakeUnlessPolling();
    return token;
}

void NSRunLoop::cancel(Token token) {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(token);
    // A token whose work has already been taken is gone from keys_, so a late cancel does nothing.
    if (it == keys_.end()) return;
    schedule_.erase(it->second);
    keys_.erase(it);
}

// Null is the tag of untagged work, main-queue blocks included, so passing null drops all of that.
void NSRunLoop::cancelPerforms(const void* target) {
    std::lock_guard lock(mutex_);
    for (auto it = schedule_.begin(); it != schedule_.end();) {
        if (it->second.target == target) {
            keys_.erase(it->first.second);
            it = schedule_.erase(it);
        } else {
            ++it;
        }
    }
}

bool NSRunLoop::takeDue(double now, Block& out, std::uint64_t before) {
    std::lock_guard lock(mutex_);
    // In time order; what was scheduled since the turn began, and what the current mode holds back,
    // waits.
    for (auto it = schedule_.begin(); it != schedule_.end() && it->first.first <= now; ++it) {
        // Moves on instead of stopping: a later deadline may belong to work that was scheduled
        // earlier or that may run in this mode.
        if (it->first.second >= before || !runsInCurrentMode(it->second)) continue;
        out = std::move(it->second.block);
        keys_.erase(it->first.second);
        schedule_.erase(it);
        return true;
    }
    return false;
}

std::size_t NSRunLoop::runDue() {
    return runTaken(UINT64_MAX, {});
}

// Runs what is due and was scheduled before `before`, until nothing is or `finished` says so.
std::size_t NSRunLoop::runTaken(std::uint64_t before, const std::function<bool()>& finished) {
    std::size_t count = 0;
    Block block;
    // The clock is read again for each piece, so work that falls due while another block runs is
    // taken too.
    while (!(finished && finished()) && takeDue(now(), block, before)) {
        // Destroy the block (and whatever it holds) before taking the next one.
        Block running = std::move(block);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        block = nullptr;
        running();
        ++count;
    }
    return count;
}

// Uses the next unused number as the limit: with tokens 1 to 4 handed out, before is 5, and a
// block enqueued during the turn gets 5 or more and waits.
std::size_t NSRunLoop::runTurn() {
    std::uint64_t before;
    {
        std::lock_guard lock(mutex_);
        before = nextSequence_;
    }
    return runTaken(before, {});
}

// Entries the current mode holds back don't count; otherwise an overdue timer would give a modal
// run a zero wait and make it spin.
double NSRunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : schedule_) {
        if (runsInCurrentMode(entry)) return key.first;
    }
    return std::numeric_limits<double>::infinity();
}

void NSRunLoop::advanceBy(double seconds) {
    auto manual = std::dynamic_pointer_cast<ManualClock>(clock());
    if (!manual) return;
    const double target = manual->now() + seconds;
    runDue();
    for (;;) {
        double next = nextDeadline();
        if (next > target) break;
        // Only ever forward: overdue work runs at the present time. From 10.0, advancing by 2 runs
        // work due at 11.0 with the clock at 11.0 and leaves it at 12.0.
        if (next > manual->now()) manual->setNow(next);
        runDue();
    }
    manual->setNow(target);
    runDue();
}

void NSRunLoop::wake() {
    std::uint64_t one = 1;
    if (wakeFd_ >= 0) {
        // The result can be ignored: the write is refused only when the counter is nearly full,
        // and then poll wakes anyway.
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void NSRunLoop::wakeUnlessPolling() {
    // Before the first poll the stored id matches no thread, so the wake-up is sent.
    if (pollingThread_.load() != std::this_thread::get_id()) wake();
}

void NSRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    // Sent after the flag is set, so the woken thread finds it.
    wake();
}

void NSRunLoop::pollSources(double timeoutSeconds) {
    std::vector<pollfd> fds;
    std::vector<Token> tokens;
    {
        std::lock_guard lock(mutex_);
        // Slot 0 is the wake-up descriptor; its token 0 is never handed out, as numbering starts
        // at 1. The lists are copies because poll must not hold the mutex.
        fds.push_back({wakeFd_, POLLIN, 0});
        tokens.push_back(0);
        for (const auto& [token, source] : sources_) {
            fds.push_back({source.first, POLLIN, 0});
            tokens.push_back(token);
        }
    }
    pollingThread_.store(std::this_thread::get_id());
    int timeoutMs = -1;
    if (std::isfinite(timeoutSeconds)) {
        // Rounded up so that a wait of 0.4 ms becomes 1 ms and not a string of zero-length polls.
        // An overdue, negative wait becomes 0, and infinity keeps -1, which blocks.
        timeoutMs = static_cast<int>(std::ceil(std::max(0.0, timeoutSeconds) * 1000.0));
    }
    int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0) return;
    if (fds[0].revents & POLLIN) {
        std::uint64_t value;
        while (::read(wakeFd_, &value, sizeof value) > 0) {
        }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Block handler;
        {
            std::lock_guard lock(mutex_);
            // Looked up again because an earlier handler may have removed this source. The handler
            // is copied, so it can remove itself while it runs.
            auto it = sources_.find(tokens[i]);
            if (it != sources_.end()) handler = it->second.second;
        }
        if (handler) handler();
    }
}

void NSRunLoop::run(double seconds) {
    const double start = now();
    const double end = seconds < 0 ? std::numeric_limits<double>::infinity() : start + seconds;
    // A stop asked for before the run (a signal while the program was still starting up) is kept: the
    // run ends after its first turn.
    for (;;) {
        // One turn: work that keeps scheduling more for now (a flood of hand-offs) waits for the next
        // turn, so a stop, the end of the run and the sources are looked at in between.
        runTurn();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        double current = now();
        if (current >= end) return;
        double wait = std::min(nextDeadline(), end) - current;
        pollSources(wait);
    }
}

bool NSRunLoop::runModal(const std::function<bool()>& finished) {
    {
        // A depth, not a flag, so that the end of an inner modal run leaves the outer one in its
        // mode.
        std::lock_guard lock(mutex_);
        ++modalDepth_;
    }
    bool stopped = false;
    for (;;) {
        runTaken(UINT64_MAX, finished);
        if (finished()) break;
        {
            std::lock_guard lock(mutex_);
            // Read without clearing, which leaves the stop for the enclosing run() to consume.
            stopped = stopRequested_;
        }
        if (stopped) break;
        pollSources(nextDeadline() - now());
    }
    std::lock_guard lock(mutex_);
    --modalDepth_;
    return !stopped;
}

NSRunLoop::Mode NSRunLoop::currentMode() const {
    std::lock_guard lock(mutex_);
    return modalDepth_ > 0 ? Mode::ModalPanel : Mode::Default;
}

bool NSRunLoop::waitUntil(const std::function<bool()>& pred, double timeoutSeconds) {
    // The timeout uses real time even when the loop has a ManualClock, which would otherwise never
    // reach the end.
    RealClock real;
    const double end = real.now() + timeoutSeconds;
    for (;;) {
        runDue();
        if (pred()) return true;
        double left = end - real.now();
        if (left <= 0) return false;
        double untilDue = nextDeadline() - now();
        // At least 1 ms unless less time is left, so work that stays just short of due doesn't
        // cause a busy loop.
        pollSources(std::min(left, std::max(untilDue, 0.001)));
    }
}

// Wakes the loop so that a poll in progress returns and the next one includes the new descriptor.
// The descriptor stays the caller's; removing the source does not close it.
NSRunLoop::Token NSRunLoop::addSource(int fd, Block onReadable) {
    Token token;
    {
        std::lock_guard lock(mutex_);
        token = nextSequence_++;
        sources_.emplace(token, std::make_pair(fd, std::move(onReadable)));
    }
    wake();
    return token;
}

void NSRunLoop::removeSource(Token token) {
    std::lock_guard lock(mutex_);
    sources_.erase(token);
}

std::size_t NSRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return schedule_.size();
}

std::size_t NSRunLoop::pendingCount(const void* target) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& entry : schedule_) n += entry.second.target == target;
    return n;
}

// The sequence number is not reset, so tokens from before can't match later work.
void NSRunLoop::reset() {
    std::map<Key, Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(schedule_);
        keys_.clear();
        sources_.clear();
        stopRequested_ = false;
    }
    // `dropped` releases the blocks (and the objects they hold) outside the lock.
}

}  // namespace foundation
