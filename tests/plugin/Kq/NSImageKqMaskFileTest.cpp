#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Kq/Classes/Categories/NSImage+Kq.h"
#include "Kq/Classes/KqShorthands+CoreImage.h"
#include "appkit/NSScreen.h"
#include "coregraphics/CGWindowList.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryHome.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSMakeSize;
using appkit::NSRect;
using namespace orvex::test;

namespace {

// The eight bytes that open a PNG file. The hex escape \x89 ends before the P, which is no hex
// digit.
const std::string kPNGSignature("\x89PNG\r\n\x1a\n", 8);

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NSImageKqMask, MissingArgumentsGiveTheImageBack) {
    auto image = solidImage(10, 10, kRed);
    // Without a mask the very same image object comes back, not a copy.
    EXPECT_EQ(kq::NSImageKq::maskImage(image, nullptr), image);
    EXPECT_EQ(kq::NSImageKq::maskImage(nullptr, solidImage(10, 10, kBlack)), nullptr);
}

TEST(NSImageKqMask, BlackShowsWhiteHidesGreyLetsThroughInPart) {
    auto image = quadrantImage(100, 100);
    // Four bands of 25 pixels: x 10 falls in black, 37 in grey, 60 and 90 in white.
    auto mask = bandImage(100, 100, {kBlack, Colour{128, 128, 128, 255}, kWhite, kWhite});
    for (auto masked : {kq::NSImageKq::maskImage(image, mask), kq::maskUsingMaskImage(image, mask)}) {
        ASSERT_NE(masked, nullptr);
        EXPECT_EQ(masked->size(), NSMakeSize(100, 100));
        auto p = masked->rgbaPixels();
        ASSERT_TRUE(p);
        // y counts upwards here, so 80 lies in the red upper left quarter and 20 in the blue lower
        // left one.
        EXPECT_EQ(pixelAt(*p, 10, 80), kRed);
        EXPECT_EQ(pixelAt(*p, 10, 20), kBlue);
        // Grey 128 leaves an alpha of 255 - 128 = 127. The red below stays at 255, so the colour
        // is not multiplied by the alpha.
        EXPECT_NEAR(pixelAt(*p, 37, 80).a, 127, 2);
        EXPECT_EQ(pixelAt(*p, 37, 80).r, 255);
        EXPECT_EQ(pixelAt(*p, 60, 80).a, 0);
        EXPECT_EQ(pixelAt(*p, 90, 20).a, 0);
    }
}

TEST(NSImageKqMask, AMaskOfAnotherSizeIsStretchedOverTheImage) {
    auto masked = kq::NSImageKq::maskImage(solidImage(100, 50, kGreen), bandImage(10, 10, {kBlack, kWhite}));
    auto p = masked->rgbaPixels();
    ASSERT_TRUE(p);
    // The mask's black half, 5 pixels wide, covers x 0 to 49 once stretched. Unstretched, the 10
    // pixel mask would not even reach x 20.
    EXPECT_EQ(pixelAt(*p, 20, 25), kGreen);
    EXPECT_EQ(pixelAt(*p, 80, 25).a, 0);
}

TEST(NSImageKqMask, AStretchedMaskIsSampledNotInterpolated) {
    // Two mask samples over 100 pixels: every pixel shows one sample, none a blend of both.
    auto masked = kq::NSImageKq::maskImage(solidImage(100, 10, kGreen), bandImage(2, 1, {kBlack, kWhite}));
    auto p = masked->rgbaPixels();
    ASSERT_TRUE(p);
    for (int x = 0; x < 100; ++x) {
        if (x < 50) {
            EXPECT_EQ(pixelAt(*p, x, 5), kGreen) << x;
        } else {
            EXPECT_EQ(pixelAt(*p, x, 5).a, 0) << x;
        }
    }
}

// A capture service that answers a picture of the rectangle's size and remembers what it was asked.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        coregraphics::CGWindowListSetCaptureService([this](NSRect rect) {
            asked.push_back(rect);
            auto bitmap = quadrantImage(static_cast<int>(rect.width()), static_cast<int>(rect.height()));
            auto pixels = bitmap->bitmapRepresentation();
            return pixels ? pixels->CGImage() : nullptr;
        });
        appkit::NSScreen::setScreens(
            {std::make_shared<appkit::NSScreen>(NSMakeRect(0, 0, 400, 200), foundation::Value()),
             std::make_shared<appkit::NSScreen>(NSMakeRect(400, 0, 300, 300), foundation::Value())});
    }
    void TearDown() override {
        coregraphics::CGWindowListSetCaptureService({});
        appkit::NSScreen::setScreens({});
    }
    std::vector<NSRect> asked;
};

TEST_F(CaptureTest, CapturesTheRectangleAskedFor) {
    for (NSRect rect : {NSMakeRect(0, 0, 10, 10), NSMakeRect(0, 0, 1000, 1000), NSMakeRect(50, 20, 30, 40)}) {
        auto capture = kq::captureImageForRect(nullptr, rect);
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(capture->size(), rect.size);
        ASSERT_EQ(capture->representations().size(), 1u);
        EXPECT_EQ(asked.back(), rect);
        EXPECT_TRUE(hasQuadrants(capture));
    }
    // The whole desktop is the union of the screens.
    auto all = kq::captureImageForRect(nullptr, coregraphics::CGRectInfinite);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(asked.back(), NSMakeRect(0, 0, 700, 300));
}

TEST_F(CaptureTest, NothingToCaptureGivesNoImage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(kq::captureImageForRect(nullptr, NSMakeRect(0, 0, 0, 10)), nullptr);
    EXPECT_EQ(kq::captureImageForRect(nullptr, NSMakeRect(nan, 0, 10, 10)), nullptr);
    EXPECT_EQ(kq::captureImageForRect(nullptr, NSMakeRect(0, 0, 40000, 10)), nullptr);
    EXPECT_TRUE(asked.empty());
    coregraphics::CGWindowListSetCaptureService({});
    EXPECT_EQ(kq::captureImageForRect(nullptr, NSMakeRect(0, 0, 10, 10)), nullptr);
}

TEST_F(CaptureTest, ScreenshotGoesAtomicallyToTheDesktopTheUserNamed) {
    TemporaryHome home;
    std::filesystem::create_directories(home.configDir());
    std::filesystem::create_directories(home.path() + "/Bureau");
    std::ofstream(home.configDir() + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                                        << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    const std::string screenshot = home.path() + "/Bureau/screenshot.png";
    // A link planted at the name is replaced, not written through.
    const std::string victim = home.path() + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), screenshot.c_str()), 0);

    kq::applicationDidFinishLaunching(solidImage(4, 4, kWhite), foundation::Value());
    EXPECT_EQ(asked.front(), NSMakeRect(0, 0, 700, 300));  // every screen, not only the main one
    EXPECT_EQ(contents(victim), "keep");
    struct stat info;
    ASSERT_EQ(lstat(screenshot.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    auto written = NSImage::initWithContentsOfFile(screenshot);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->size(), NSMakeSize(350, 150));
    EXPECT_TRUE(hasQuadrants(written));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() + "/Bureau"), {}), 1);
}

TEST_F(CaptureTest, ScreenshotFallsBackToTheDesktopFolder) {
    TemporaryHome home;
    std::filesystem::create_directories(home.path() + "/Desktop");
    kq::applicationDidFinishLaunching(nullptr, foundation::Value());
    auto written = NSImage::initWithContentsOfFile(home.path() + "/Desktop/screenshot.png");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->size(), NSMakeSize(350, 150));
}

TEST(NSImageKqFiles, PNGDataOfAnyImage) {
    // This variant goes through a Core Image object, so encoding is tried on more than plain
    // bitmaps.
    auto ciOnly = kq::nsImage(kq::CIImage(quadrantImage(20, 10)));
    for (const auto& image : {quadrantImage(20, 10), ciOnly}) {
        // The first argument is a small red image that must not influence the result; the size and
        // quadrants come from the second.
        auto png = kq::PNGRepresentationOfImage(solidImage(3, 3, kRed), image);
        ASSERT_TRUE(png);
        ASSERT_GE(png->size(), 8u);
        EXPECT_EQ(std::string(png->begin(), png->begin() + 8), kPNGSignature);
        auto decoded = NSImage::initWithData(*png);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->size(), NSMakeSize(20, 10));
        EXPECT_TRUE(hasQuadrants(decoded));
    }
    EXPECT_FALSE(kq::PNGRepresentationOfImage(nullptr, nullptr));
}

TEST(NSImageKqFiles, WritesReplaceTheWholeFileOrAnswerNo) {
    TemporaryHome home;
    const std::string folder = home.path() + "/pictures";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/out.png";
    // Much longer than the PNG to come, so old bytes left behind the new ones would show in the
    // size check.
    std::ofstream(path) << std::string(100000, 'x');
    for (auto write : {kq::writeToFile, kq::writeFocusToFile}) {
        auto image = quadrantImage(30, 20);
        ASSERT_TRUE(write(image, path));
        EXPECT_EQ(contents(path).substr(0, 8), kPNGSignature);
        auto read = NSImage::initWithContentsOfFile(path);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->size(), NSMakeSize(30, 20));
        EXPECT_TRUE(hasQuadrants(read));
        EXPECT_LT(contents(path).size(), 100000u);
        // A missing folder is not created; the write answers false.
        EXPECT_FALSE(write(image, home.path() + "/missing/out.png"));
        EXPECT_FALSE(write(image, ""));
    }
    // This image has a size but nothing drawn in it, so there is nothing to encode.
    EXPECT_FALSE(kq::writeToFile(NSImage::initWithSize(NSMakeSize(10, 10)), folder + "/empty.png"));
    EXPECT_FALSE(kq::writeToFile(nullptr, folder + "/empty.png"));
    // Only out.png remains: the refused writes left neither an empty file nor a temporary one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

}  // namespace
