// Reading one companion data reply: a JSON object whose "Data" packet carries about 400 KB of Base64
// artwork. Compares the two JSON readers NSJSONSerialization can use, then the whole read and the
// artwork's decoding.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "foundation/Base64.h"
#include "foundation/JSONReader.h"
#include "foundation/NSJSONSerialization.h"

using namespace foundation;

namespace {

// Built on the first call and kept in a function-local static, so later calls hand back the same
// string by reference.
const std::string& artwork() {
    static const std::string text = [] {
        // The fixed seed yields the same bytes in every run, which keeps timings comparable
        // between runs.
        std::mt19937 random(1);
        // 307,200 bytes divide evenly by 3, giving 102,400 groups of four characters: 409,600 in
        // all, with no padding.
        Base64::Bytes bytes(300 * 1024);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        return Base64::encode(bytes);  // 400 KB of text
    }();
    return text;
}

const Base64::Bytes& dataReply() {
    static const Base64::Bytes reply = [] {
        // The artwork goes between the quotes unescaped, since the Base64 alphabet has neither a
        // quote nor a backslash.
        std::string body = R"({"ChangeID":"4F2A9C01","Data":{"Name":"Blue in Green","Artist":"Miles Davis",)"
                           R"("Album":"Kind of Blue","Genre":"Jazz","Composer":"Bill Evans","Length":"5:37",)"
                           R"("Date":"1959","Year":1959,"TrackNumber":3,"TrackCount":5,"DiscNumber":1,)"
                           R"("DiscCount":1,"UserRating":80,"PlayCount":42,"Time":"5:37",)"
                           R"("Player State":"Playing","Track Artwork":")" +
                           artwork() + R"("}})";
        return Base64::Bytes(body.begin(), body.end());
    }();
    return reply;
}

void BM_ReadDataReplyWithSimdjson(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh value for each pass; as it lives inside the loop, destroying the tree is timed
        // too.
        Value value;
        benchmark::DoNotOptimize(JSONReader::readFast(dataReply().data(), dataReply().size(), value));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataReply().size()));
}
BENCHMARK(BM_ReadDataReplyWithSimdjson);

// Same reply and same loop as the simdjson case, so the two rates differ by the reader alone.
void BM_ReadDataReplyWithNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        Value value;
        benchmark::DoNotOptimize(JSONReader::readGeneral(dataReply().data(), dataReply().size(), value));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataReply().size()));
}
BENCHMARK(BM_ReadDataReplyWithNlohmann);

void BM_ReadDataReply(benchmark::State& state) {
    for (auto _ : state) {
        Value reply = NSJSONSerialization::JSONObjectWithData(dataReply(), 0, nullptr);
        benchmark::DoNotOptimize(reply["Data"].dictionary());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataReply().size()));
}
BENCHMARK(BM_ReadDataReply);

void BM_DecodeArtworkBase64(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Base64::decode(artwork()));
    // The rate counts Base64 characters taken in, not bytes produced; multiply by 3/4 for the
    // decoded rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * artwork().size()));
}
BENCHMARK(BM_DecodeArtworkBase64);

}  // namespace

// Defines main, so it must stay outside the unnamed namespace; it runs the benchmarks that the
// BENCHMARK lines registered during static initialisation.
BENCHMARK_MAIN();
