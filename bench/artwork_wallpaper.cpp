// The artwork wallpaper of a 1400 x 1400 JPEG for a 1920 x 1080 screen, from the file to the composed
// RGBA bitmap, beside ImageMagick's convert doing the same decode, blur, darkening, scale and
// composite from the same file to raw RGBA. Prints the ratio of the two and this process's peak memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "appkit/NSImage.h"

// Handed to posix_spawn in run(), so convert starts with this process's own environment.
extern char** environ;

namespace {

// The real program, not a wrapper in front of it.
const char* const kConvert = "/usr/bin/convert";

// main writes the picture under this name and both benchmarks read it by calling this again. The
// process id does not change during a run, so the three calls agree, while two benchmark processes
// at once get different files.
std::string artworkPath() {
    return (std::filesystem::temp_directory_path() /
            ("orvex-bench-artwork-" + std::to_string(getpid()) + ".jpg"))
        .string();
}

// Starts arguments[0] and blocks until it ends. Returns its exit code, or -1 when it could not be
// started or was ended by a signal. posix_spawn does not search PATH, so the first argument has to
// be a full path, as kConvert is.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which stay alive for the whole call. The cast
    // is there because the spawn interface takes char* and not const char*. The closing null marks
    // the end of the list.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // waitpid can return early with an error when a signal arrives, so the wait is repeated until
    // the child's status is in hand.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every timed run, for the means the closing line compares.
struct Runs {
    double seconds = 0;
    int count = 0;
    void add(std::chrono::steady_clock::time_point start) {
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++count;
    }
    // Zero stands for no finished run. main relies on that to leave out the ratio when a filter
    // skipped one of the benchmarks or it failed before its first add.
    double mean() const { return count ? seconds / count : 0; }
};
Runs orvexRuns, convertRuns;

void BM_OrvexArtworkWallpaper(benchmark::State& state) {
    const std::string path = artworkPath();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The clock starts before the file is opened, because convert also reads and decodes the
        // file in each of its runs.
        const auto start = std::chrono::steady_clock::now();
        auto artwork = appkit::NSImage::initWithContentsOfFile(path);
        auto wallpaper = kq::musicArtworkWallpaper(artwork, appkit::NSMakeSize(1920, 1080), 0.1f);
        // A missing wallpaper gives an empty optional instead of a null dereference, so both kinds
        // of failure meet in the one check below.
        auto pixels = wallpaper ? wallpaper->rgbaPixels() : std::nullopt;
        if (!pixels) {
            state.SkipWithError("no wallpaper");
            return;
        }
        bytes = pixels->rgba.size();
        benchmark::DoNotOptimize(pixels->rgba.data());
        // add takes the end time itself, so it has to come right after the work. Failed runs
        // return earlier and do not enter the mean.
        orvexRuns.add(start);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OrvexArtworkWallpaper)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ImageMagickArtworkWallpaper(benchmark::State& state) {
    const std::string path = artworkPath();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Backdrop: fill, edge-clamped blur, 3.5 stops down in linear light; foreground: Lanczos fit.
        const int status = run({kConvert,      path,         "(",
                                "-clone",      "0",          "-resize",
                                "1920x1080^",  "-gravity",   "center",
                                "-extent",     "1920x1080",  "-virtual-pixel",
                                "edge",        "-blur",      "0x10",
                                "-colorspace", "RGB",        "-evaluate",
                                "multiply",    "0.08838835", "-colorspace",
                                "sRGB",        ")",          "(",
                                "-clone",      "0",          "-filter",
                                "Lanczos",     "-resize",    "1920x1080",
                                ")",           "-delete",    "0",
                                "-gravity",    "center",     "-composite",
                                "-depth",      "8",          "rgba:/dev/null"});
        if (status != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        convertRuns.add(start);
    }
}
BENCHMARK(BM_ImageMagickArtworkWallpaper)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    const std::string path = artworkPath();
    // The fixed seed asks for the same plasma picture in every run, which keeps figures from
    // separate runs comparable. Without the picture neither benchmark has input, so a failure ends
    // the program here.
    if (run({kConvert, "-size", "1400x1400", "-seed", "7", "plasma:fractal", "-quality", "90", path}) != 0) {
        std::fprintf(stderr, "cannot make the artwork with %s\n", kConvert);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(path);
    rusage usage{};
    // RUSAGE_SELF leaves out child processes, so convert's memory is not in the figure. Linux
    // gives ru_maxrss in KiB, hence the division by 1024 for MiB.
    getrusage(RUSAGE_SELF, &usage);
    // The ratio is convert's mean over orvex's: 300 ms against 20 ms prints 15.0x, and a value
    // above 1 means that convert is the slower one.
    if (orvexRuns.mean() > 0 && convertRuns.mean() > 0) {
        std::printf("mean of %d and %d runs: orvex %.1f ms, convert %.1f ms, ratio %.1fx\n", orvexRuns.count,
                    convertRuns.count, orvexRuns.mean() * 1e3, convertRuns.mean() * 1e3,
                    convertRuns.mean() / orvexRuns.mean());
    }
    std::printf("peak memory (this process): %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
