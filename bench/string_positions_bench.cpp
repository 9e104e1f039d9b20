// Positions in a long text: the cost of reaching character i follows i, not the text's length, so
// character 0 of 50 MB costs what it costs in a short text. Also the diacritic fold, whose ICU
// transliterator is kept per thread.
#include <benchmark/benchmark.h>

#include <string>

#include "Kq/Classes/KqShorthands+Strings.h"

namespace {

// 50 MB of mixed one-, two- and four-byte characters and a combining sequence.
const std::string& longText() {
    static const std::string text = [] {
        const std::string piece = "abc\xC3\xA9 e\xCC\x81\xF0\x9F\x98\x80\xE0\xA4\x95\xE0\xA5\x81";
        std::string out;
        out.reserve(50'000'000 + piece.size());
        while (out.size() < 50'000'000) out += piece;
        return out;
    }();
    return text;
}

void BM_CharacterAtPosition(benchmark::State& state) {
    const std::string& text = longText();
    const long position = state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(kq::subscript(text, position));
}
BENCHMARK(BM_CharacterAtPosition)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMicrosecond);

void BM_SuffixFromPosition(benchmark::State& state) {
    const std::string text = longText().substr(0, 1'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(kq::suffixSafeFromIndex(text, state.range(0)));
}
BENCHMARK(BM_SuffixFromPosition)->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_ShortTextEllipsed(benchmark::State& state) {
    const std::string text = "A title of some length, cut for a list row";
    for (auto _ : state) benchmark::DoNotOptimize(kq::prefixEllipsed(text, 20, true));
}
BENCHMARK(BM_ShortTextEllipsed);

void BM_RemoveDiacritics(benchmark::State& state) {
    const std::string text =
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e \xE0\xA4\x95\xE0\xA5\x81\xE0\xA4\x9B";
    for (auto _ : state) benchmark::DoNotOptimize(kq::removeDiacritics(text));
}
BENCHMARK(BM_RemoveDiacritics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
