// The companion link's hot paths: building one signed query (a UUID, a time stamp, three MD5 digests
// and the percent-encoding), its time stamp next to what a formatter made for each call costs, and reading
// one data reply whose packet carries about 400 KB of Base64 artwork, as the reply handler does before the
// packet goes to the main queue.
#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <random>
#include <string>

#include "View/VistrelQuery.h"
#include "foundation/Base64.h"
#include "foundation/NSJSONSerialization.h"

using namespace foundation;

namespace {

const Value::Bytes& dataReply() {
    static const Value::Bytes reply = [] {
        std::mt19937 random(1);
        Base64::Bytes artwork(300 * 1024);
        for (auto& b : artwork) b = static_cast<std::uint8_t>(random());
        std::string body = R"({"ChangeID":"4F2A9C01","Data":{"Name":"Blue in Green","Artist":"Miles Davis",)"
                           R"("Album":"Kind of Blue","Genre":"Jazz","Composer":"Bill Evans","Length":"5:37",)"
                           R"("Date":"1959","Year":1959,"TrackNumber":3,"TrackCount":5,"DiscNumber":1,)"
                           R"("DiscCount":1,"UserRating":80,"PlayCount":42,"Time":"5:37",)"
                           R"("Player State":"Playing","Track Artwork":")" +
                           Base64::encode(artwork) + R"("}})";
        return Value::Bytes(body.begin(), body.end());
    }();
    return reply;
}

void BM_BuildSignedQuery(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VistrelQuery::address("1", false));
}
BENCHMARK(BM_BuildSignedQuery);

// The query's time stamp alone, as the query takes it.
void BM_TimeStamp(benchmark::State& state) {
    double date = 731340429.042;
    for (auto _ : state) benchmark::DoNotOptimize(VistrelQuery::timeStamp(date += 0.001));
}
BENCHMARK(BM_TimeStamp);

// The same time stamp from an ICU formatter made for this call alone: what every query paid before
// formatters were kept for the next call.
void BM_TimeStampWithAFormatterMadeEachCall(benchmark::State& state) {
    double date = 1709647629042.0;
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(icu::UnicodeString(VistrelQuery::kTimeStampPattern),
                                     icu::Locale::getDefault(), status);
        format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        icu::UnicodeString text;
        format.format(date += 1.0, text);
        std::string out;
        benchmark::DoNotOptimize(text.toUTF8String(out));
    }
}
BENCHMARK(BM_TimeStampWithAFormatterMadeEachCall);

void BM_ReadDataReply(benchmark::State& state) {
    for (auto _ : state) {
        std::shared_ptr<NSError> error;
        Value reply = NSJSONSerialization::JSONObjectWithData(dataReply(), 0, &error);
        benchmark::DoNotOptimize(reply["Data"].dictionary());
        benchmark::DoNotOptimize(reply["ChangeID"].stringPtr());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataReply().size()));
}
BENCHMARK(BM_ReadDataReply);

void BM_ReadDataReplyAndDecodeArtwork(benchmark::State& state) {
    for (auto _ : state) {
        Value reply = NSJSONSerialization::JSONObjectWithData(dataReply(), 0, nullptr);
        benchmark::DoNotOptimize(Base64::decode(*reply["Data"]["Track Artwork"].stringPtr()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataReply().size()));
}
BENCHMARK(BM_ReadDataReplyAndDecodeArtwork);

}  // namespace

BENCHMARK_MAIN();
