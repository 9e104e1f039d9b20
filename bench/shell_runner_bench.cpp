// The blocking shell run against the floor for the same command: posix_spawn of "/bin/sh -c" and
// waitpid, its output on /dev/null and nothing read. Two commands: `true` (start-up and reaping
// only) and one writing 8 MiB (the reading of the output while it runs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Kq/Classes/KqShorthands+Shell.h"

extern char** environ;

namespace {

const char* const kTrue = "true";
const char* const kEightMiB = "head -c 8388608 /dev/zero";

void spawnAndWait(const char* command) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char shell[] = "/bin/sh", dashC[] = "-c";
    std::string text = command;
    char* argv[] = {shell, dashC, text.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, shell, &files, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&files);
}

void BM_RunShellCommand(benchmark::State& state, const char* command) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = kq::runShellCommand(command, true, 30);
        bytes += result.output ? result.output->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_SpawnAndWait(benchmark::State& state, const char* command) {
    for (auto _ : state) spawnAndWait(command);
}

BENCHMARK_CAPTURE(BM_RunShellCommand, true, kTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpawnAndWait, true, kTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RunShellCommand, eight_mib, kEightMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpawnAndWait, eight_mib, kEightMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
