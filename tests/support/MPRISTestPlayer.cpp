/*
 * Drives a helper script over its standard input and output: JSON commands go out one per line,
 * and short status lines come back. A "served" line can arrive ahead of an answer, so both reading
 * paths record it in served_. ready_ gates set() and quit(), and stays false once quit() has run.
 */
#include "support/MPRISTestPlayer.h"

#include <signal.h>

#include <filesystem>

namespace orvex::test {

MPRISTestPlayer::MPRISTestPlayer(const std::string& busAddress, const std::string& name,
                                 const nlohmann::json& properties) {
    // Found from the build's own record of the source tree: __FILE__ may be relative (a compiler cache
    // rewrites paths), and tests run from the build folder.
    const std::string script =
        (std::filesystem::path(ORVEX_TEST_SUPPORT_DIR) / "mpris-test-player.py").string();
    // The system's Python: the one with GLib's bindings.
    process_ = std::make_unique<PipedProcess>(
        "/usr/bin/python3", std::vector<std::string>{script, name, properties.dump()},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", busAddress}});
    ready_ = process_->started() && process_->readLine(20.0) == std::optional<std::string>("ready");
}

MPRISTestPlayer::~MPRISTestPlayer() {
    // A stopped process can't act on the quit command, so without this quit() would wait out its
    // 30 seconds.
    goOn();
    quit();
}

void MPRISTestPlayer::freeze() {
    process_->signal(SIGSTOP);
    frozen_ = true;
}

void MPRISTestPlayer::goOn() {
    if (frozen_) process_->signal(SIGCONT);
    frozen_ = false;
}

bool MPRISTestPlayer::set(const nlohmann::json& properties) {
    if (!ready_ || !process_->writeLine(nlohmann::json{{"set", properties}}.dump())) return false;
    return reply(30.0) == std::optional<std::string>("ok");
}

// The time limit applies to each line read, not to the whole call. With "served" and then "ok"
// waiting, it sets served_ and returns "ok".
std::optional<std::string> MPRISTestPlayer::reply(double seconds) {
    for (;;) {
        auto line = process_->readLine(seconds);
        if (line != std::optional<std::string>("served")) return line;
        served_ = true;
    }
}

bool MPRISTestPlayer::waitUntilServed(double seconds) {
    while (!served_ && ready_) {
        auto line = process_->readLine(seconds);
        if (!line) return false;
        if (*line == "served") served_ = true;
    }
    return served_;
}

bool MPRISTestPlayer::quit() {
    if (!ready_) return false;
    // Cleared before the command goes out, so a second call, such as the destructor's after a
    // test's own, returns at once.
    ready_ = false;
    process_->writeLine(R"({"quit": true})");
    return process_->wait(30.0) == std::optional<int>(0);
}

}  // namespace orvex::test
