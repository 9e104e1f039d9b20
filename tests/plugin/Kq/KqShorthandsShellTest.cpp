/*
 * Runs real shell commands through the blocking and the asynchronous shorthands and checks their
 * output, status, messages and timing. The blocking call returns a result directly, while the
 * asynchronous one reports through the main queue, so its callback arrives only while the test
 * drives the manual run loop. Commands that may outlive a call write their process id into a
 * PidFile, which lets a test check that they are gone and kills leftovers at the end. Captured log
 * lines and printed lines are compared separately, because a failed launch, a timeout and a
 * non-zero exit are reported in different places.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "Kq/Classes/KqShorthands.h"
#include "dispatch/DispatchQueue.h"
#include "dispatch/WorkerPool.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/UserLocale.h"

using kq::ShellCommandStatus;
using Lines = std::vector<std::string>;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot upset the limits checked below.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file the command writes a process id into, and the process (or group) it names killed when the
// test ends, whatever happened.
class PidFile {
public:
    // With group set, the file must hold the id of a process group leader, since signals then go
    // to the negated id. The path joins this process's id with a counter, so parallel test runs
    // and several files in one test do not collide.
    explicit PidFile(bool group) : group_(group) {
        path_ = ::testing::TempDir() + "kq-shell-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter_++);
    }
    ~PidFile() {
        // A negative id signals every process in the group. This comes before the file is removed
        // because pid() reads the id from it.
        if (auto id = pid()) ::kill(group_ ? -*id : *id, SIGKILL);
        std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }
    // Gives nullopt while the command has not yet written the file, so callers can poll it.
    std::optional<pid_t> pid() const {
        std::ifstream in(path_);
        long id = 0;
        // Ids of 0 and 1 must never reach kill: 0 means the caller's own group, and -1 means every
        // process it may signal.
        if (in >> id && id > 1) return static_cast<pid_t>(id);
        return std::nullopt;
    }
    // True once no process of the id (or group) is left, reaped ones included.
    bool gone(double seconds) const {
        const auto start = Clock::now();
        while (secondsSince(start) < seconds) {
            // Read anew in each round because the file may appear only after the waiting has
            // begun. If it never does, the answer is false, not gone.
            auto id = pid();
            // Signal 0 delivers nothing and only asks whether the target exists. A zombie still
            // exists, so ESRCH also proves that the process was reaped.
            if (id && ::kill(group_ ? -*id : *id, 0) != 0 && errno == ESRCH) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    static inline int counter_ = 0;
    bool group_;
    std::string path_;
};

class KqShellTest : public ::testing::Test {
protected:
    orvex::test::UserLocale locale_{"en_US"};
    // Stands in for the application's main loop: blocks sent to the main queue wait until a test
    // runs it.
    orvex::test::ManualRunLoop runLoop_;
    orvex::test::LogCapture capture_;
};

}  // namespace

TEST_F(KqShellTest, ReturnsTheOutputAndHowTheRunEnded) {
    // The second argument asks for errors to be logged and the third is the time limit in seconds.
    EXPECT_EQ(kq::runShellCommand("echo hi", true, 5).output, "hi\n");
    auto quiet = kq::runShellCommand("true", true, 5);
    EXPECT_EQ(quiet.output, std::nullopt);
    // The last line of the message is the command itself, here the shell's own "true".
    EXPECT_EQ(quiet.errorLog, "Command returned no available data\n\ntrue");
    EXPECT_EQ(quiet.status, ShellCommandStatus::successButNoAvailableDataReturnedEmpty);
    auto failing = kq::runShellCommand("echo out; exit 3", true, 5);
    EXPECT_EQ(failing.output, "out\n");
    EXPECT_EQ(failing.errorLog, std::nullopt);
    // A non-zero exit still counts as success as far as the status goes. It shows only in the
    // printed line checked at the end of this test.
    EXPECT_EQ(failing.status, ShellCommandStatus::success);
    // Byte 0xFF never occurs in UTF-8, so there is no text to return; the status stays success
    // because data did arrive.
    auto notText = kq::runShellCommand("printf '\\377'", true, 5);
    EXPECT_EQ(notText.output, std::nullopt);
    EXPECT_EQ(notText.status, ShellCommandStatus::success);
    EXPECT_EQ(kq::runShellScript("printf '%s' \"$0\""), "/bin/sh");
    EXPECT_EQ(capture_.outputLines(), (Lines{"\u274C Process failed:\necho out; exit 3\n"}));
    EXPECT_TRUE(capture_.logLines().empty());
}

TEST_F(KqShellTest, SendsStandardErrorToTheNullDeviceUnlessErrorsAreLogged) {
    // readlink inherits the shell's descriptors, so it prints where the command's standard error
    // really points.
    const std::string where = "readlink /proc/self/fd/2";
    EXPECT_EQ(kq::runShellCommand(where, false, 5).output, "/dev/null\n");
    EXPECT_NE(kq::runShellCommand(where, true, 5).output, "/dev/null\n");
}

TEST_F(KqShellTest, ReadsMoreOutputThanThePipeHoldsWhileTheCommandRuns) {
    const auto start = Clock::now();
    // 1 MiB is far more than a pipe holds, usually 64 KiB on Linux. Were the output read only
    // after the exit, the command would block on writing until the limit.
    auto result = kq::runShellCommand("head -c 1048576 /dev/zero | tr '\\0' a", true, 5);
    EXPECT_LT(secondsSince(start), 4);
    EXPECT_EQ(result.status, ShellCommandStatus::success);
    EXPECT_EQ(result.output, std::string(1048576, 'a'));
}

TEST_F(KqShellTest, ReturnsWhenTheCommandEndsThoughABackgroundChildKeepsThePipe) {
    PidFile background(false);
    const auto start = Clock::now();
    // The background sleep inherits the pipe's write end, so end of file would come only after 30
    // seconds. The call has to go by the shell's exit instead.
    auto result = kq::runShellCommand("sleep 30 & echo $! > " + background.path() + "; echo hi", true, 10);
    EXPECT_LT(secondsSince(start), 3);
    EXPECT_EQ(result.output, "hi\n");
    EXPECT_EQ(result.status, ShellCommandStatus::success);
    // The id must be there, or the destructor could not kill the sleep that is still running.
    ASSERT_TRUE(background.pid());
}

TEST_F(KqShellTest, TerminatesTheWholeCommandAfterTheLimit) {
    orvex::test::UserLocale german("de_DE");
    PidFile group(true);
    // Everything after # is ignored by the shell but contains format specifiers. They must come
    // back unchanged, which fails if the command is ever used as a format string.
    const std::string command = "echo $$ > " + group.path() + "; echo early; sleep 30; # 100%@ %d";
    const auto start = Clock::now();
    auto result = kq::runShellCommand(command, true, 1);
    const double took = secondsSince(start);
    EXPECT_GT(took, 1.0);  // the first 0.1 s check past the limit
    EXPECT_LT(took, 3);
    EXPECT_EQ(result.status, ShellCommandStatus::terminated);
    // The "early" written before the limit is dropped: a terminated run returns no output.
    EXPECT_EQ(result.output, std::nullopt);
    ASSERT_TRUE(result.errorLog);
    // The time is written in the German locale, so a fraction follows a comma, as in "1,1s".
    EXPECT_TRUE(std::regex_match(*result.errorLog,
                                 std::regex("Terminated command after timeout 1(,[0-9]{1,3})?s:\n (.|\n)*")))
        << *result.errorLog;
    // The prefix "s:\n " is four characters long, hence the 4 added to the command's length.
    EXPECT_EQ(result.errorLog->substr(result.errorLog->size() - command.size() - 4), "s:\n " + command);
    // The shell and its sleep are gone, reaped too.
    EXPECT_TRUE(group.gone(5));
    // The note waits for the main queue, and is written because the application can be seen.
    EXPECT_TRUE(capture_.logLines().empty());
    runLoop_.runDue();
    ASSERT_EQ(capture_.logLines().size(), 1u);
    const std::string note = capture_.logLines()[0];
    EXPECT_EQ(note.rfind("Terminated command after timeout 1", 0), 0u);
    // The logged note has an isAppNapReady line between the time and the command, which the
    // returned error text does not.
    EXPECT_NE(note.find("s:\n isAppNapReady: false\n " + command), std::string::npos) << note;
}

TEST_F(KqShellTest, KillsACommandThatIgnoresTheTerminateRequest) {
    PidFile group(true);
    // An ignored signal stays ignored in child processes, so TERM stops neither the shell nor its
    // sleep and only KILL ends them. The limit of -1 has already passed at the first check, which
    // keeps the test short.
    auto result = kq::runShellCommand("trap '' TERM; echo $$ > " + group.path() + "; sleep 30", true, -1);
    EXPECT_EQ(result.status, ShellCommandStatus::terminated);
    EXPECT_TRUE(group.gone(5));
}

TEST_F(KqShellTest, ACommandThatEndsJustBeforeTheCheckIsNotTerminated) {
    // The limit passes between the checks at 1.0 s and 1.1 s, in which the command ends.
    auto result = kq::runShellCommand("sleep 1; echo done", true, 1.05);
    // At the 1.1 s check both things are true: the limit is over and the command has ended. The
    // ending has to win.
    EXPECT_EQ(result.status, ShellCommandStatus::success);
    EXPECT_EQ(result.output, "done\n");
    // A negative limit still lets a command that ends within the first check finish.
    EXPECT_EQ(kq::runShellCommand("echo quick", true, -1).output, "quick\n");
}

TEST_F(KqShellTest, ReportsALaunchFailureAndLogsIt) {
    // One argument longer than the kernel takes (128 KiB): the shell cannot be started.
    const std::string command = "echo %@ " + std::string(200 * 1024, 'x');
    auto result = kq::runShellCommand(command, true, 5);
    EXPECT_EQ(result.status, ShellCommandStatus::runExceptionError);
    EXPECT_EQ(result.output, std::nullopt);
    const std::string message =
        "Process run error: Error Domain=NSPOSIXErrorDomain Code=7 \"Argument list too long\"\n\n" + command;
    EXPECT_EQ(result.errorLog, message);
    // The log gets the same text the caller receives, and nothing is printed as a failed process,
    // since no process ran.
    EXPECT_EQ(capture_.logLines(), (Lines{message}));
    EXPECT_TRUE(capture_.outputLines().empty());
}

TEST_F(KqShellTest, RefusesACommandWithANulCharacterInBothRuns) {
    using namespace std::string_literals;
    // Stays without an id unless the part of the command after the NUL is executed.
    PidFile ran(false);
    // Cut at the NUL, the shell would run the first part and answer success.
    const std::string command = "echo first\0; echo injected; echo $$ > "s + ran.path();
    auto result = kq::runShellCommand(command, true, 5);
    EXPECT_EQ(result.status, ShellCommandStatus::runExceptionError);
    EXPECT_EQ(result.output, std::nullopt);
    ASSERT_TRUE(result.errorLog);
    // Reported with the same prefix and status as a failed launch, so callers need no separate
    // case.
    EXPECT_EQ(result.errorLog->rfind("Process run error: ", 0), 0u) << *result.errorLog;
    EXPECT_NE(result.errorLog->find("NUL"), std::string::npos) << *result.errorLog;

    std::optional<std::pair<std::string, bool>> async;
    kq::runShellScriptAsync(command, true, 0, [&](const std::string& output, bool failed) {
        async = std::make_pair(output, failed);
    });
    // Even a refusal is delivered through the main queue, so the callback has not run until the
    // loop is driven.
    ASSERT_TRUE(runLoop_.waitFor([&] { return async.has_value(); }, 30));
    EXPECT_EQ(async->first, "");
    EXPECT_TRUE(async->second);
    // Both runs log the same message, once each.
    EXPECT_EQ(capture_.logLines(), (Lines{*result.errorLog, *result.errorLog}));
    EXPECT_FALSE(ran.pid());
}

// 64 MiB is not a whole number of three-byte characters: the cap falls inside one.
TEST_F(KqShellTest, OutputCutAtTheCapEndsWithAWholeCharacterAndIsNoted) {
    constexpr std::size_t kCap = 64 * 1024 * 1024;
    // The octal escapes are the three UTF-8 bytes of the euro sign. yes ends each one with a
    // newline, which tr removes, so the stream is nothing but three-byte characters.
    const std::string euros = "yes '\342\202\254' | tr -d '\n' | head -c ";
    std::string expected;
    // 67,108,864 = 3 x 22,369,621 + 1, so the loop stops at 67,108,863 bytes. The single byte left
    // under the cap begins another character and must be dropped from the output.
    expected.reserve(kCap);
    while (expected.size() + 3 <= kCap) expected += "\u20AC";
    const std::string note = "Cut command output at 64 MiB:\n ";

    // The blocking run: what is past the cap fits the pipe, so the command ends.
    const std::string justOver = euros + std::to_string(kCap + 300);
    auto blocking = kq::runShellCommand(justOver, true, 60);
    EXPECT_EQ(blocking.status, ShellCommandStatus::success);
    ASSERT_TRUE(blocking.output);
    EXPECT_EQ(blocking.output->size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 64 MiB.
    EXPECT_TRUE(*blocking.output == expected);

    // The asynchronous run drains what is past the cap.
    const std::string farOver = euros + std::to_string(70 * 1024 * 1024);
    std::optional<std::string> async;
    kq::runShellScriptAsync(farOver, true, 0, [&](const std::string& output, bool) { async = output; });
    ASSERT_TRUE(runLoop_.waitFor([&] { return async.has_value(); }, 120));
    EXPECT_EQ(async->size(), expected.size());
    EXPECT_TRUE(*async == expected);
    // One note for each run, in the order the runs were made, each with its full command.
    EXPECT_EQ(capture_.logLines(), (Lines{note + justOver, note + farOver}));
}

TEST(KqShellCommandStatusTest, HasItsRawValuesAndDescriptions) {
    const std::pair<ShellCommandStatus, const char*> cases[] = {
        {ShellCommandStatus::success, "Success"},
        {ShellCommandStatus::successButNoAvailableDataReturnedEmpty, "Success with no available data"},
        {ShellCommandStatus::terminated, "Terminated"},
        {ShellCommandStatus::runExceptionError, "Run Exception Error"},
    };
    // The raw value doubles as the index into the table, so the rows must stay in the order of the
    // enumerators.
    for (std::int64_t raw = 0; raw < 4; ++raw) {
        EXPECT_EQ(kq::shellCommandStatus(raw), cases[raw].first);
        EXPECT_EQ(kq::rawValue(cases[raw].first), raw);
        EXPECT_EQ(kq::description(cases[raw].first), cases[raw].second);
    }
    // Numbers on either side of the range give nullopt, not the nearest status.
    EXPECT_EQ(kq::shellCommandStatus(-1), std::nullopt);
    EXPECT_EQ(kq::shellCommandStatus(4), std::nullopt);
}

TEST(KqShellConcurrencyTest, HandsTheWholeOutputToTheMainQueue) {
    orvex::test::ManualRunLoop runLoop;
    orvex::test::LogCapture capture;
    // The run loop is driven from this thread, so main queue blocks have to run here and not on
    // the thread that read the output.
    const auto testThread = std::this_thread::get_id();
    struct Call {
        std::string output;
        bool failed = false;
        bool onMainThread = false;
    };
    std::optional<Call> small, large;
    // A non-zero exit sets the flag but keeps the output: both "a" and the failure reach the
    // callback.
    kq::runShellScriptAsync("printf a; exit 1", true, 1, [&](const std::string& output, bool failed) {
        small = Call{output, failed, std::this_thread::get_id() == testThread};
    });
    // Two-byte characters in chunks of the pipe's size are split between reads.
    const std::string accents =
        "i=0; while [ $i -lt 150 ]; do printf '%01000d' 0 | sed 's/0/\xC3\xA9/g'; i=$((i+1)); done";
    // 150 rounds of 1000 characters at two bytes each make 300,000 bytes, which takes many reads.
    // Decoding each chunk alone would break the characters split between two of them.
    kq::runShellScriptAsync(accents, true, 0, [&](const std::string& output, bool failed) {
        large = Call{output, failed, std::this_thread::get_id() == testThread};
    });
    // The callbacks hold references to small and large, so the test has to wait for both before
    // those variables go away.
    ASSERT_TRUE(runLoop.waitFor([&] { return small && large; }, 20));
    EXPECT_EQ(small->output, "a");
    EXPECT_TRUE(small->failed);
    EXPECT_TRUE(small->onMainThread);
    std::string expected;
    for (int i = 0; i < 150 * 1000; ++i) expected += "\u00E9";
    EXPECT_EQ(large->output.size(), expected.size());
    EXPECT_TRUE(large->output == expected);
    EXPECT_FALSE(large->failed);
    // Only the failing command prints a line. Its wording differs from that of the blocking run.
    EXPECT_EQ(capture.outputLines(), (Lines{"\u274C Task process failed.\nprintf a; exit 1"}));
}

// Each asynchronous run waits for its command without holding a worker of the global queues: with more
// commands running than there are workers, a block on a global queue still runs.
TEST(KqShellConcurrencyTest, RunningCommandsLeaveTheGlobalQueuesFree) {
    orvex::test::ManualRunLoop runLoop;
    orvex::test::LogCapture capture;
    // Two more than the pool's workers: if each run held one while it waited, none would be left
    // for the block below.
    const std::size_t commands = dispatch::WorkerPool::shared().threadCount() + 2;
    std::vector<std::unique_ptr<PidFile>> groups;
    // Atomic, so the count stays right whichever thread the callbacks run on.
    std::atomic<std::size_t> handedBack{0};
    for (std::size_t i = 0; i < commands; ++i) {
        groups.push_back(std::make_unique<PidFile>(true));
        // exec puts sleep in the shell's place, so it keeps the id just written. Ten minutes is
        // longer than all the waits below, so no command ends by itself and frees a worker.
        kq::runShellScriptAsync("echo $$ > " + groups.back()->path() + "; exec sleep 600", true, 0,
                                [&](const std::string&, bool) { ++handedBack; });
    }
    // The block reports back through the main queue, which wakes the loop's wait.
    bool ran = false;
    dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::Default), [&] {
        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [&] { ran = true; });
    });
    EXPECT_TRUE(runLoop.waitFor([&] { return ran; }, 60));
    // Every command was launched (each wrote its process id); ended, each hands its output back.
    const auto start = Clock::now();
    // All ids have to be present before the killing starts. A command whose file is still empty
    // would be skipped and go on sleeping, and its callback would not come in time.
    while (!std::all_of(groups.begin(), groups.end(), [](auto& g) { return g->pid().has_value(); }) &&
           secondsSince(start) < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& group : groups) {
        if (auto id = group->pid()) ::kill(-*id, SIGKILL);
    }
    // The callbacks refer to handedBack, so they are all awaited before the test returns; a killed
    // command must still report.
    EXPECT_TRUE(runLoop.waitFor([&] { return handedBack.load() == commands; }, 60));
    // The groups must be reaped as well as killed, or the zombies would still answer the probe.
    for (auto& group : groups) EXPECT_TRUE(group->gone(30));
}
