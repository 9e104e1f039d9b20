/*
 * Runs real child processes through NSTask and checks how they are launched, signalled, reaped and
 * read from. The tests configure a task, attach a pipe or handler, call launch(), and only then
 * read output or wait. Output travels from the child through an NSPipe to its reading handle,
 * where end of file comes once the last holder of the writing end is gone. Exit status and reason
 * are read after waitUntilExit() or inside the termination handler, which shares mutex-guarded
 * locals with the test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/NSFileHandle.h"
#include "foundation/NSPipe.h"
#include "foundation/NSTask.h"

using namespace foundation;

namespace {

// The task comes back unlaunched so that callers can still attach pipes and handlers. The whole
// command is one argument after -c, so sh does the parsing.
std::shared_ptr<NSTask> shell(const std::string& command) {
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath("/bin/sh");
    task->setArguments({"-c", command});
    return task;
}

std::string text(const NSFileHandle::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(NSTaskConcurrencyTest, RunsTheArgumentVectorAndReportsHowItEnded) {
    auto pipe = NSPipe::pipe();
    ASSERT_TRUE(pipe);
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath("printf");  // looked up on PATH
    // No shell sees these arguments: the space, semicolon, $(id) and * must reach printf as plain
    // characters, giving "a b;$(id)*|two".
    task->setArguments({"%s|%s", "a b;$(id)*", "two"});
    task->setStandardOutput(pipe);
    ASSERT_EQ(task->launch(), std::nullopt);
    // The parent's writing end is closed at launch, so reading ends with the child.
    EXPECT_EQ(text(pipe->fileHandleForReading()->readDataToEndOfFile()), "a b;$(id)*|two");
    // End of file only shows that the output was closed; the status is valid once the child has
    // been waited for.
    task->waitUntilExit();
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 0);
    EXPECT_EQ(task->terminationReason(), NSTaskTerminationReason::Exit);

    auto failing = shell("exit 7");
    ASSERT_EQ(failing->launch(), std::nullopt);
    failing->waitUntilExit();
    EXPECT_EQ(failing->terminationStatus(), 7);
    EXPECT_TRUE(failing->launch().has_value());  // once only

    auto missing = std::make_shared<NSTask>();
    missing->setLaunchPath("/no/such/program");
    // A program that cannot be started is reported by launch() itself, not as an exit status of
    // some child.
    auto error = missing->launch();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
    EXPECT_EQ(error->code(), ENOENT);
    EXPECT_FALSE(missing->isRunning());
}

TEST(NSTaskConcurrencyTest, RefusesANulCharacterThatWouldCutAnArgumentShort) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after \0, which a plain literal would lose on conversion.
    // Programs receive arguments as C strings, so "exit 0\0; exit 9" would otherwise run as just
    // "exit 0".
    const struct {
        std::string launchPath;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/bin/sh", {"-c", "exit 0\0; exit 9"s}},
        {"/bin/sh", {"-c\0x"s, "exit 0"}},
        {"/bin/sh\0/ignored"s, {"-c", "exit 0"}},
    };
    for (const auto& c : cases) {
        auto task = std::make_shared<NSTask>();
        task->setLaunchPath(c.launchPath);
        task->setArguments(c.arguments);
        auto error = task->launch();
        ASSERT_TRUE(error) << c.launchPath << " " << c.arguments[0];
        EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
        EXPECT_EQ(error->code(), EINVAL);
        EXPECT_NE(error->description().find("NUL"), std::string::npos) << error->description();
        EXPECT_FALSE(task->isRunning());
        // Zero means that no child was started.
        EXPECT_EQ(task->processIdentifier(), 0);
    }
}

TEST(NSTaskConcurrencyTest, StartsEachChildInAProcessGroupOfItsOwn) {
    auto pipe = NSPipe::pipe();
    // $$ is the shell's own pid, so ps prints the group of the launched child. The number may be
    // padded with spaces, which stol skips.
    auto task = shell("ps -o pgid= -p $$");
    task->setStandardOutput(pipe);
    ASSERT_EQ(task->launch(), std::nullopt);
    const std::string group = text(pipe->fileHandleForReading()->readDataToEndOfFile());
    task->waitUntilExit();
    EXPECT_EQ(std::stol(group), task->processIdentifier());
    EXPECT_NE(std::stol(group), static_cast<long>(::getpgrp()));
}

TEST(NSTaskConcurrencyTest, TerminatesTheGroupAndReapsItWithoutBeingWaitedFor) {
    std::mutex mutex;
    // These locals stand outside the block because the handler writes to them after the task
    // pointer is gone.
    std::condition_variable ended;
    bool handled = false;
    int status = 0;
    NSTaskTerminationReason reason = NSTaskTerminationReason::Exit;
    pid_t pid = 0;
    {
        // An ignored signal stays ignored across exec, so sleep disregards SIGTERM too. "ready" is
        // echoed after the trap is set, so reading it proves the trap is in place.
        auto task = shell("trap '' TERM; sleep 30 & echo ready; wait");
        auto pipe = NSPipe::pipe();
        task->setStandardOutput(pipe);
        task->setTerminationHandler([&](NSTask& t) {
            std::lock_guard lock(mutex);
            handled = true;
            status = t.terminationStatus();
            reason = t.terminationReason();
            ended.notify_all();
        });
        ASSERT_EQ(task->launch(), std::nullopt);
        pid = task->processIdentifier();
        // Reading to the end of file would block here, since the background sleep also holds the
        // writing end.
        EXPECT_EQ(text(pipe->fileHandleForReading()->availableData()), "ready\n");  // SIGTERM is ignored now
        EXPECT_TRUE(task->isRunning());
        task->terminate();
    }  // the task is dropped: the descriptor queue keeps it until the child is reaped
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(30), [&] { return handled; }));
    EXPECT_EQ(reason, NSTaskTerminationReason::UncaughtSignal);
    EXPECT_EQ(status, SIGKILL);  // the shell ignored SIGTERM
    // Nothing of the group is left once its orphaned sleep has been reaped by its new parent.
    lock.unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Signal 0 delivers nothing and only tests for existence; the negative pid addresses the whole
    // group. A dead but unreaped member still counts, hence the polling.
    while (::kill(-pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(::kill(-pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(NSTaskConcurrencyTest, CallsTheReadabilityHandlerUntilTheEnd) {
    auto pipe = NSPipe::pipe();
    auto task = shell("for i in 1 2 3; do echo $i; sleep 0.05; done");
    task->setStandardOutput(pipe);
    std::mutex mutex;
    std::condition_variable done;
    std::string collected;
    bool atEnd = false;
    pipe->fileHandleForReading()->setReadabilityHandler([&](NSFileHandle& handle) {
        auto data = handle.availableData();
        std::lock_guard lock(mutex);
        // Empty data marks the end of the stream. Chunks may be split anywhere, so they are joined
        // before comparing.
        if (data.empty()) atEnd = true;
        collected += text(data);
        done.notify_all();
    });
    ASSERT_EQ(task->launch(), std::nullopt);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return atEnd; }));
        EXPECT_EQ(collected, "1\n2\n3\n");
    }
    task->waitUntilExit();
    // Removed while the locals it captures by reference still exist.
    pipe->fileHandleForReading()->setReadabilityHandler(nullptr);
}

TEST(NSTaskConcurrencyTest, ReadsWhatIsThereWithoutWaitingForAWriterThatStaysOpen) {
    auto pipe = NSPipe::pipe();
    ASSERT_TRUE(pipe->fileHandleForWriting()->writeData({'o', 'k'}));
    EXPECT_EQ(text(pipe->fileHandleForReading()->readDataAvailableNow()), "ok");
    // Empty here means nothing to read at present, not the end: this process still holds the
    // writing end open.
    EXPECT_TRUE(pipe->fileHandleForReading()->readDataAvailableNow().empty());
    EXPECT_TRUE(NSFileHandle::fileHandleWithNullDevice()->availableData().empty());
}
