// A composition with many published inputs: listing every input with its value (what the host's
// --dump-inputs writes) and one refresh's worth of setting the track inputs. Both should grow with
// the number of inputs, not with its square.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "View/TrackDataKeys.h"
#include "quartz/QCView.h"

namespace {

// A composition file publishing `count` number inputs, the track inputs last.
std::string compositionFile(std::int64_t count) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("orvex-bench-inputs-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".qtz");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>OrvexCompositionVersion</key><integer>1</integer><key>Inputs</key><array>";
    for (std::int64_t i = 0; i < count; ++i)
        out << "<dict><key>Key</key><string>Input" << i
            << "</string><key>Type</key><string>Number</string></dict>";
    for (const char* name : trackkeys::kTrackInputNames)
        out << "<dict><key>Key</key><string>" << name
            << "</string><key>Type</key><string>String</string></dict>";
    out << "</array></dict></plist>";
    return path.string();
}

std::shared_ptr<quartz::QCView> loaded(benchmark::State& state) {
    const std::string path = compositionFile(state.range(0));
    auto view = std::make_shared<quartz::QCView>();
    if (!view->loadCompositionFromFile(path)) state.SkipWithError("the composition did not load");
    std::filesystem::remove(path);
    return view;
}

void BM_ListEveryInputWithItsValue(benchmark::State& state) {
    auto view = loaded(state);
    for (auto _ : state) {
        for (const auto& key : view->inputKeys()) benchmark::DoNotOptimize(view->valueForInputKey(key));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListEveryInputWithItsValue)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_SetTheTrackInputs(benchmark::State& state) {
    auto view = loaded(state);
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (const char* name : trackkeys::kTrackInputNames)
            view->setValue(foundation::Value("track " + std::to_string(round)), name);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetTheTrackInputs)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
