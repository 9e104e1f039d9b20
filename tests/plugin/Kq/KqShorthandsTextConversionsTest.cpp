/*
 * Covers Base64 conversion in both directions and the helpers that reveal or open a file on the
 * desktop. The decoders differ in what they accept, so the same input is given to several of them.
 * The file helpers are checked through the commands that a recording launcher collects, after the
 * run loop has done its due work.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Kq/Classes/KqShorthands+TextConversions.h"
#include "foundation/NSURL.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/RecordingLauncher.h"
#include "support/TemporaryHome.h"

using namespace kq;
using Bytes = foundation::Value::Bytes;

namespace {

TEST(KqTextConversions, EncodesAndDecodesBase64) {
    for (const std::string text : {"", "a", "hello", "caf\xC3\xA9 \xF0\x9F\x98\x80", "line\nbreak"}) {
        auto encoded = base64(text);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->find('\n'), std::string::npos);
        EXPECT_EQ(fromBase64(*encoded), text);
        EXPECT_EQ(base64DecodedString(*encoded), text);
    }
    // Empty text encodes to an empty string, which is a success and not a missing value.
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("hello"), "aGVsbG8=");
}

TEST(KqTextConversions, OnlyTheSkippingDecoderTakesLineBreaksAndOnlyTheStrictOnesWantUTF8) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(fromBase64("aGVsbG8=\n"), std::nullopt);
    EXPECT_EQ(base64DecodedString("aGVsbG8=\n"), std::nullopt);
    EXPECT_EQ(base64Data("aGVsbG8=\n"), hello);
    EXPECT_EQ(base64Data("aGVs\r\nbG8="), hello);
    // Skipping line breaks does not extend to padding: without the final "=" this decoder refuses
    // the text too.
    EXPECT_EQ(base64Data("aGVsbG8"), std::nullopt);

    // FF cannot occur in UTF-8, so the decoder that returns text refuses it, while the one that
    // returns bytes hands it over.
    const std::string notUTF8 = "/w==";  // the single byte FF
    EXPECT_EQ(fromBase64(notUTF8), std::nullopt);
    EXPECT_EQ(base64Data(notUTF8), Bytes{0xFF});
}

class KqFileConversionsTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop run;
    orvex::test::LogCapture logs;
    orvex::test::RecordingLauncher tools;
    orvex::test::TemporaryHome home;
};

TEST_F(KqFileConversionsTest, RevealsAndOpensOnlyWhatExists) {
    const std::string path = home.path() + "/Cover Art.qtz";
    std::ofstream(path) << "x";
    fileShowInFinder(path);
    fileOpen(path);
    run.runDue();
    // The space in "Cover Art" is percent-encoded in the address, so the expected arguments come
    // from NSURL rather than from the raw path.
    const std::string address = foundation::NSURL::fileURLWithPath(path)->absoluteString();
    const auto launches = tools.launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0][0], "dbus-send");
    EXPECT_EQ(launches[0][8], "array:string:" + address);
    EXPECT_EQ(launches[1], (std::vector<std::string>{"xdg-open", address}));

    fileShowInFinder(path + ".missing");
    fileOpen(path + ".missing");
    fileShowInFinder("");
    fileOpen("");
    run.runDue();
    // The count stays at the two launches from above: missing and empty paths are ignored, with
    // neither log nor output.
    EXPECT_EQ(tools.launches().size(), 2u);
    EXPECT_TRUE(logs.logLines().empty());
    EXPECT_TRUE(logs.outputLines().empty());
}

}  // namespace
