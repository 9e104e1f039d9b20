#include <gtest/gtest.h>

#include "Kq/Classes/KqString.h"
#include "appkit/NSCIImageRep.h"
#include "support/CodeReader.h"
#include "support/ImageFixtures.h"

using appkit::NSMakeSize;
using namespace orvex::test;

namespace {

// A null image or one without pixels records a failure and returns an empty list. Callers
// therefore assert that one code was found before they index the list.
std::vector<ReadCode> read(const std::shared_ptr<appkit::NSImage>& image, int magnify) {
    auto pixels = image ? image->rgbaPixels() : std::nullopt;
    EXPECT_TRUE(pixels);
    return pixels ? readCodes(*pixels, magnify) : std::vector<ReadCode>{};
}

// The image must not be null. It has to hold exactly one representation, of the Core Image kind; a
// second one of another kind would make this false.
bool isCoreImageOnly(const std::shared_ptr<appkit::NSImage>& image) {
    const auto reps = image->representations();
    return reps.size() == 1 && std::dynamic_pointer_cast<appkit::NSCIImageRep>(reps.front()) != nullptr;
}

class QRCodeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QRCodeTest, ReadsBackAsTheText) {
    const std::string text = GetParam();
    auto natural = kq::qrCodes(text);
    ASSERT_TRUE(isCoreImageOnly(natural));
    // The natural image is read at magnification 4, while the one already scaled by 10 needs only
    // 1.
    auto codes = read(natural, 4);
    ASSERT_EQ(codes.size(), 1u) << text;
    EXPECT_EQ(codes[0].type, "QR-Code");
    EXPECT_EQ(codes[0].text, text);

    auto scaled = kq::qrCode(text, 10);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->size(), NSMakeSize(natural->size().width * 10, natural->size().height * 10));
    codes = read(scaled, 1);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].text, text);
}

INSTANTIATE_TEST_SUITE_P(Texts, QRCodeTest,
                         ::testing::Values("https://example.com/orvex?track=42", "Orvex",
                                           "Crème brûlée, 5 £ ¿sí?", std::string(300, 'q')),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(KqStringCodeImages, ScaledCodeKeepsSharpModules) {
    auto scaled = kq::qrCode("sharp", 3);
    auto p = scaled->rgbaPixels();
    ASSERT_TRUE(p);
    // Pixels are four bytes, RGBA, so i / 4 is the pixel number. Smoothing during scaling would
    // leave grey values between 0 and 255 at module edges.
    for (std::size_t i = 0; i < p->rgba.size(); i += 4) {
        ASSERT_TRUE(p->rgba[i] == 0 || p->rgba[i] == 255) << "grey at " << i / 4;
        ASSERT_EQ(p->rgba[i + 3], 255);
    }
}

TEST(KqStringCodeImages, TextsOutsideTheEncodingGiveNoCode) {
    EXPECT_EQ(kq::qrCode("日本", 4), nullptr);
    auto none = kq::qrCodes("日本");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->size(), NSMakeSize(0, 0));
    EXPECT_TRUE(none->representations().empty());
    EXPECT_EQ(kq::qrCode("", 4), nullptr);
    EXPECT_EQ(kq::qrCodes("")->size(), NSMakeSize(0, 0));
    EXPECT_EQ(kq::qrCode("x", std::numeric_limits<float>::quiet_NaN()), nullptr);
    EXPECT_EQ(kq::qrCode("x", 0), nullptr);
    // Scales past a bitmap's limits give none, not an image without pixels.
    for (float scale : {1000.0f, 1e4f, 1e30f}) EXPECT_EQ(kq::qrCode("x", scale), nullptr) << scale;

    // é is Latin-1 but not ASCII.
    EXPECT_NE(kq::qrCode("café", 2), nullptr);
    EXPECT_EQ(kq::barcode("café"), nullptr);
    EXPECT_EQ(kq::barcode(""), nullptr);
}

TEST(KqStringCodeImages, BarcodeReadsBackAsTheText) {
    // Past 60 symbol characters too (a long address), and texts that move between the code sets: digit
    // runs, control characters, lower case.
    const std::string address = "https://music.example.com/albums/2026/the-long-road-home/track-07?ref=saver";
    for (const std::string& text :
         {std::string("ORVEX-128"), std::string("track 42 / side b"), std::string("a"), address,
          std::string(200, 'x'), std::string("12345678901234567890123456789012345678901234567890123"),
          std::string("Side 1234567 b\tTab\x01ctl 99"), std::string("00"), std::string("7")}) {
        auto code = kq::barcode(text);
        ASSERT_NE(code, nullptr) << text;
        ASSERT_TRUE(isCoreImageOnly(code));
        EXPECT_EQ(code->size().height, 32);
        auto codes = read(code, 3);
        ASSERT_EQ(codes.size(), 1u) << text;
        EXPECT_EQ(codes[0].type, "CODE-128");
        EXPECT_EQ(codes[0].text, text);
    }
}

}  // namespace
