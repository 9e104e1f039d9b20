#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+Shell.h"
#include "appkit/NSApplication.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSStringEncoding.h"
#include "foundation/NSTask.h"
#include "foundation/StandardOutput.h"
#include "foundation/SystemLog.h"

namespace kq {

using foundation::NSFileHandle;
using foundation::NSPipe;
using foundation::NSTask;
using Bytes = NSFileHandle::Bytes;

namespace {

using Clock = std::chrono::steady_clock;
// The time between two looks at the limit, so a time-out is noticed up to about this much late.
constexpr auto kCheckInterval = std::chrono::milliseconds(100);
constexpr double kDefaultLimit = 10.0;
// More output than this is not taken in: a command that writes without end cannot exhaust memory.
constexpr std::size_t kLargestOutput = 64 * 1024 * 1024;
const char* const kShell = "/bin/sh";
constexpr int kPipeCapacity = 1 << 20;

// The command is a single argument after "-c", so the shell does all the splitting and quoting and
// nothing is escaped here.
std::shared_ptr<NSTask> shellTask(const std::string& command) {
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath(kShell);
    task->setArguments({"-c", command});
    return task;
}

foundation::NSError posixError(int code) {
    return foundation::NSError(foundation::NSPOSIXErrorDomain, code, std::strerror(code));
}

// The message goes to the log as an argument, never as the format: a command may hold "%".
std::string launchFailure(const std::string& command, const foundation::NSError& error) {
    std::string message = "Process run error: " + error.description() + "\n\n" + command;
    foundation::NSLog("%@", {message});
    return message;
}

// The blocking run's output, up to the cap; whether some was left out.
struct CappedOutput {
    Bytes bytes;
    bool cut = false;
    bool full() const { return bytes.size() >= kLargestOutput; }
    void append(const Bytes& data) {
        const std::size_t room = kLargestOutput - std::min(bytes.size(), kLargestOutput);
        if (data.size() > room) cut = true;
        bytes.insert(bytes.end(), data.begin(),
                     data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
    }
};

// How many of the bytes end with a whole UTF-8 character: a lead byte at the end whose character is
// still missing bytes (at most three may follow it) starts an incomplete tail.
std::size_t completeLength(const std::uint8_t* bytes, std::size_t size) {
    std::size_t start = size;
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        if ((bytes[size - back] & 0xC0) != 0x80) {
            start = size - back;
            break;
        }
    }
    if (start == size) return size;  // only continuation bytes, or none: not a character to wait for
    const std::uint8_t lead = bytes[start];
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - start < needed && lead < 0xF8 ? start : size;
}

// Output cut at the cap ends with a whole character: a character cut in two would make the whole
// text unreadable.
void endAtCharacter(Bytes& output) {
    output.resize(completeLength(output.data(), output.size()));
}

// The note for output past the cap, on the system log as the other notes are.
void noteOutputCut(const std::string& command) {
    foundation::NSLog("%@", {"Cut command output at " + std::to_string(kLargestOutput / (1024 * 1024)) +
                             " MiB:\n " + command});
}

// The asynchronous run's text, made as the output comes: each read is decoded (a read that is not
// UTF-8 adds nothing), a character split between two reads waits for its end, and past the cap the
// output is drained and dropped.
class OutputText {
public:
    void take(const Bytes& data) {
        if (cut_ || data.empty()) return;
        const std::size_t room = kLargestOutput - taken_;
        Bytes chunk = std::move(carried_);
        carried_.clear();
        chunk.insert(chunk.end(), data.begin(),
                     data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
        taken_ += std::min(room, data.size());
        if (data.size() > room) {
            cut_ = true;
            endAtCharacter(chunk);
        }
        const std::size_t whole = completeLength(chunk.data(), chunk.size());
        carried_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(whole), chunk.end());
        text_ +=
            foundation::stringWithData(chunk.data(), whole, foundation::NSUTF8StringEncoding).value_or("");
    }
    // The text once the output has ended: a character still incomplete then never comes whole.
    std::string finish() { return std::move(text_); }
    bool wasCut() const { return cut_; }

private:
    std::string text_;
    Bytes carried_;
    std::size_t taken_ = 0;
    bool cut_ = false;
};

// Meaningful only after the task has exited. Anything but a normal exit, such as death by a
// signal, counts as failure even if the status is 0.
bool failed(const NSTask& task) {
    return task.terminationStatus() != 0 ||
           task.terminationReason() != foundation::NSTaskTerminationReason::Exit;
}

// Looks without waiting: the zero time-out makes poll report the present state and return. Without
// a descriptor the task itself is asked.
bool hasEnded(const NSTask& task) {
    const int fd = task.processDescriptor();
    if (fd < 0) return !task.isRunning();
    pollfd exit{fd, POLLIN, 0};
    return ::poll(&exit, 1, 0) > 0;
}

// Written on the main queue after a time-out: only while the application can be seen or is active,
// so the log is spared while the system naps it.
void noteTimeOut(const std::string& numberText, const std::string& command) {
    auto application = appkit::NSApplication::sharedApplication();
    const bool napReady = !(application->occlusionState() & appkit::NSApplicationOcclusionStateVisible) &&
                          !application->isActive();
    std::string note = "Terminated command after timeout " + numberText +
                       "s:\n isAppNapReady: " + (napReady ? "true" : "false") + "\n " + command;
    if (!napReady) foundation::NSLog("%@", {note});
}

// Reads the output as it comes until the command ends or a check finds it past the limit. True when
// it ended.
bool collectUntilEnd(NSTask& task, NSFileHandle& reader, double limit, CappedOutput& output,
                     double& elapsed) {
    const auto start = Clock::now();
    const int exitFd = task.processDescriptor();
    bool pipeOpen = true;
    for (int check = 1;; ++check) {
        const auto checkAt = start + check * kCheckInterval;
        for (auto now = Clock::now(); now < checkAt; now = Clock::now()) {
            pollfd fds[2];
            nfds_t count = 0;
            const bool reading = pipeOpen && !output.full();
            if (reading) fds[count++] = {reader.fileDescriptor(), POLLIN, 0};
            if (exitFd >= 0) fds[count++] = {exitFd, POLLIN, 0};
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(checkAt - now);
            if (::poll(fds, count, static_cast<int>(wait.count())) < 0 && errno != EINTR) return true;
            if (reading && fds[0].revents) {
                Bytes data = reader.availableData();
                if (data.empty()) pipeOpen = false;
                output.append(data);
            }
            if (exitFd >= 0 ? (fds[count - 1].revents & POLLIN) != 0 : !task.isRunning()) return true;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // A command that ended just now has not timed out.
        if (hasEnded(task)) return true;
        if (elapsed > limit) return false;
    }
}

}  // namespace

std::optional<ShellCommandStatus> shellCommandStatus(std::int64_t rawValue) {
    // Checked before the cast, which would itself accept any number: 3 gives runExceptionError, 4
    // gives none.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<ShellCommandStatus>(rawValue);
}

std::string description(ShellCommandStatus status) {
    switch (status) {
        case ShellCommandStatus::success:
            return "Success";
        case ShellCommandStatus::successButNoAvailableDataReturnedEmpty:
            return "Success with no available data";
        case ShellCommandStatus::terminated:
            return "Terminated";
        case ShellCommandStatus::runExceptionError:
            return "Run Exception Error";
    }
    // Reached only by a value cast from a number outside the four cases.
    return "";
}

ShellCommandResult runShellCommand(const std::string& command, bool logErrors, double timeout) {
    auto task = shellTask(command);
    auto pipe = NSPipe::pipe();
    if (!pipe)
        return {std::nullopt, launchFailure(command, posixError(errno)),
                ShellCommandStatus::runExceptionError};
    task->setStandardOutput(pipe);
    // A larger pipe means fewer wake-ups for a command that writes much (the kernel may refuse: fine).
    fcntl(pipe->fileHandleForReading()->fileDescriptor(), F_SETPIPE_SZ, kPipeCapacity);
    if (!logErrors) {
        auto nullDevice = NSFileHandle::fileHandleWithNullDevice();
        if (!nullDevice)
            return {std::nullopt, launchFailure(command, posixError(errno)),
                    ShellCommandStatus::runExceptionError};
        task->setStandardError(nullDevice);
    }
    if (auto error = task->launch())
        return {std::nullopt, launchFailure(command, *error), ShellCommandStatus::runExceptionError};

    const double limit = timeout == 0 || std::isnan(timeout) ? kDefaultLimit : timeout;
    auto& reader = *pipe->fileHandleForReading();
    CappedOutput output;
    double elapsed = 0;
    if (!collectUntilEnd(*task, reader, limit, output, elapsed)) {
        task->terminate();
        const std::string numberText = formatCurrency(elapsed, 3, 0).value_or("");
        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                                 [numberText, command] { noteTimeOut(numberText, command); });
        return {std::nullopt, "Terminated command after timeout " + numberText + "s:\n " + command,
                ShellCommandStatus::terminated};
    }
    task->waitUntilExit();
    if (failed(*task)) foundation::StandardOutput::writeLine("\u274C Process failed:\n" + command + "\n");
    // What is left in the pipe, without waiting: a background child may hold it open for long.
    if (!output.full())
        output.append(reader.readDataAvailableNow());
    else if (!reader.readDataAvailableNow().empty())
        output.cut = true;
    if (output.cut) {
        endAtCharacter(output.bytes);
        noteOutputCut(command);
    }
    if (output.bytes.empty())
        return {std::nullopt, "Command returned no available data\n\n" + command,
                ShellCommandStatus::successButNoAvailableDataReturnedEmpty};
    return {foundation::stringWithData(output.bytes.data(), output.bytes.size(),
                                       foundation::NSUTF8StringEncoding),
            std::nullopt, ShellCommandStatus::success};
}

std::optional<std::string> runShellScript(const std::string& command) {
    // The 0 selects the default limit. A time-out, a failed start and a command without output all
    // give none here, with no way to tell them apart.
    return runShellCommand(command, true, 0).output;
}

void runShellScriptAsync(const std::string& command, bool, double,
                         std::function<void(const std::string& output, bool failed)> handle) {
    auto work = [command, handle] {
        auto handOff = [handle](std::string text, bool failed) {
            dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [handle, text, failed] {
                if (handle) handle(text, failed);
            });
        };
        auto task = shellTask(command);
        auto pipe = NSPipe::pipe();
        if (!pipe) {
            launchFailure(command, posixError(errno));
            return handOff("", true);
        }
        task->setStandardOutput(pipe);
        // The readability and termination handlers both run on the descriptor queue, one at a time: they
        // take turns on the text without a lock of their own.
        auto text = std::make_shared<OutputText>();
        auto reader = pipe->fileHandleForReading();
        reader->setReadabilityHandler([text](NSFileHandle& handle) { text->take(handle.availableData()); });
        // The exit is waited for by the descriptor queue, not by this worker: a command that runs for
        // long must not hold a thread the whole process's global queues share.
        task->setTerminationHandler([text, reader, command, handOff](NSTask& ended) {
            const bool unsuccessful = failed(ended);
            if (unsuccessful)
                foundation::StandardOutput::writeLine("\u274C Task process failed.\n" + command);
            // What is still in the pipe, without waiting for a background child that keeps it open.
            reader->setReadabilityHandler(nullptr);
            text->take(reader->readDataAvailableNow());
            if (text->wasCut()) noteOutputCut(command);
            handOff(text->finish(), unsuccessful);
        });
        if (auto error = task->launch()) {
            reader->setReadabilityHandler(nullptr);
            task->setTerminationHandler(nullptr);
            launchFailure(command, *error);
            return handOff("", true);
        }
    };
    dispatch::dispatch_async(dispatch::dispatch_get_global_queue(dispatch::QualityOfService::Default), work);
}

}  // namespace kq
