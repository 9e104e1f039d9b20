/*
 * Loads composition files into a QCView, sets their published inputs and checks which frames get
 * drawn and what the pixels show. The load tests need only a view and files, taken from the
 * fixtures, from the bundle's resources or from a per-process temporary folder. The render tests
 * share a fixture that holds a window, a loaded view and a hand-driven run loop, so a frame
 * appears only when a test moves the loop on. A frame needs a loaded composition, started
 * rendering and a window, and tests set these up in different orders to see which step sets
 * drawing off. Pixels are read back from the window's snapshot or from the view's current frame.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appkit/NSImage.h"
#include "appkit/NSWindow.h"
#include "quartz/QCView.h"
#include "support/HostileInputs.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/NamedPipe.h"

using appkit::NSImage;
using appkit::NSMakeRect;
using appkit::NSWindow;
using foundation::Value;
using quartz::QCView;

namespace {

// The macro must expand to a string literal, since it is joined to the next literal at compile
// time. The trailing slash lets tests append a bare file name, and the constant by itself serves
// as the path of a folder.
const std::string kFixtures = ORVEX_FIXTURES_DIR "/compositions/";
const std::string kResources = ORVEX_BUNDLE_DIR "/Contents/Resources/";

// Builds the pixels row by row as four bytes each, with alpha fixed at 255, so a drawn picture
// hides whatever lies under it and its colour can be compared exactly.
std::shared_ptr<NSImage> solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    NSImage::Pixels p{width, height, {}};
    for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return NSImage::initWithBitmapImageRep(appkit::NSBitmapImageRep::imageRepWithPixels(p));
}

// Rows are counted from the top and there is no range check, so x and y must lie inside the image.
// In a frame 64 pixels wide, (60, 44) starts at byte (44 * 64 + 60) * 4 = 11504. Alpha is left out
// of the result.
std::array<int, 3> rgbAt(const NSImage::Pixels& p, int x, int y) {
    const auto* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {q[0], q[1], q[2]};
}

// Owns one folder named after the process id, which keeps test processes running side by side
// apart. Two objects alive in the same process would share that folder, and the first one
// destroyed would empty it for both, so a test makes just one.
class TemporaryFiles {
public:
    TemporaryFiles()
        : dir_(std::filesystem::temp_directory_path() / ("orvex-qcview-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~TemporaryFiles() { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ / name; }
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is returned. A caller can therefore load the file straight away. An existing file
    // of that name is overwritten.
    std::string write(const std::string& name, const std::string& contents) const {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

private:
    std::filesystem::path dir_;
};

// A file that cannot be opened gives an empty string and no failure here; a wrong fixture path
// shows up later, when replaced() does not find its text.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Changes the first occurrence only. A text that is not found fails the test but returns the input
// unchanged, so a fixture edited without its test is reported instead of quietly producing an
// intact file. The argument is taken by value, which leaves the caller's copy whole for the next
// case.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The binary form can contain zero bytes, so the string is built from the pointer and the length.
// The buffer is an allocation separate from the tree, which is why the tree can be freed first;
// the buffer itself is released after the copy.
std::string binaryPropertyList(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    plist_free(root);
    std::string out(binary, length);
    std::free(binary);
    return out;
}

TEST(QCViewLoadTest, LoadsOurCompositionsAndRefusesEverythingElse) {
    orvex::test::LogCapture log;
    TemporaryFiles files;
    const std::string small = readText(kFixtures + "Small.qtz");
    // Most cases change one thing in a composition that otherwise loads, so a refusal can be put
    // down to that change. Renaming Count to Title, for example, leaves two inputs with one key.
    // The unpublished case uses rfind to reach the last mention of Feed, in a layer, and leaves
    // the published key alone; 21 is the length of the replaced element, 8 + 4 + 9 characters.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"not a property list", kFixtures + "NotAPlist.qtz"},
        {"a property list that is no composition", kFixtures + "NotAComposition.qtz"},
        {"another version", kFixtures + "WrongVersion.qtz"},
        {"missing file", kFixtures + "Missing.qtz"},
        {"a folder", kFixtures},
        {"empty file", files.write("empty.qtz", "")},
        {"array at the top", files.write("array.qtz", "<plist version=\"1.0\"><array/></plist>")},
        {"unknown input type",
         files.write("type.qtz", replaced(small, "<string>Number</string>", "<string>Float</string>"))},
        {"key published twice",
         files.write("twice.qtz", replaced(small, "<string>Count</string>", "<string>Title</string>"))},
        {"layer showing an unpublished input",
         files.write("unpublished.qtz", std::string(small).replace(small.rfind("<string>Feed</string>"), 21,
                                                                   "<string>Nope</string>"))},
        {"frame of three numbers", files.write("frame.qtz", replaced(small, "<real>0.25</real>", ""))},
        {"colour that is no colour", files.write("colour.qtz", replaced(small, "#203040", "navy"))},
        {"binary list expanding exponentially",
         files.write("expanding.qtz", orvex::test::exponentialBinaryList())},
    };
    // Each case gets a new view, because a failed load leaves earlier contents in place and a
    // shared view could carry something over from the case before.
    for (const auto& [what, path] : broken) {
        auto view = std::make_shared<QCView>();
        EXPECT_FALSE(view->loadCompositionFromFile(path)) << what;
        EXPECT_FALSE(view->isLoaded()) << what;
        EXPECT_TRUE(view->inputKeys().empty()) << what;
    }
    // Exactly one log line for each refused file: neither a silent refusal nor a second message
    // passes. This must be counted before the further failing load below adds its own line.
    EXPECT_EQ(log.logLines().size(), broken.size());
    EXPECT_NE(log.logLines().front().find("cannot load the composition"), std::string::npos);

    auto view = std::make_shared<QCView>();
    const std::string goodPath = kFixtures + "Small.qtz";
    ASSERT_TRUE(view->loadCompositionFromFile(goodPath));
    EXPECT_EQ(view->loadedPath(), goodPath);
    // Keys come back in the order the composition lists them, which callers may rely on for
    // display.
    EXPECT_EQ(view->inputKeys(), (std::vector<std::string>{"Title", "Count", "Picture", "Feed"}));

    // The same composition written by another program as a binary property list.
    auto binary = std::make_shared<QCView>();
    ASSERT_TRUE(binary->loadCompositionFromFile(files.write("binary.qtz", binaryPropertyList(small))));
    EXPECT_EQ(binary->inputKeys(), view->inputKeys());

    // A failed load keeps what was loaded.
    EXPECT_FALSE(view->loadCompositionFromFile(kFixtures + "NotAPlist.qtz"));
    EXPECT_EQ(view->loadedPath(), goodPath);
    // Unloading clears the path as well as the inputs; the path becomes an empty optional, not an
    // empty string.
    view->unloadComposition();
    EXPECT_FALSE(view->isLoaded());
    EXPECT_EQ(view->loadedPath(), std::nullopt);
    EXPECT_TRUE(view->inputKeys().empty());
}

// A named pipe as the active composition would hold the main thread until someone writes to it.
TEST(QCViewLoadTest, NamedPipesAndFoldersAreRefusedAtOnceAndSayWhy) {
    orvex::test::LogCapture log;
    TemporaryFiles files;
    orvex::test::NamedPipe fifo(files.path("c.qtz"));
    std::filesystem::create_directories(files.path("folder.qtz"));
    for (const auto& path : {fifo.path(), files.path("folder.qtz")}) {
        auto view = std::make_shared<QCView>();
        // Starts as true so that the check below passes only if the load really ran to its end and
        // returned false. The folder goes through the same guard as the pipe, although only the
        // pipe could block.
        bool loaded = true;
        EXPECT_TRUE(fifo.finishesWithoutAWriter([&] { loaded = view->loadCompositionFromFile(path); }))
            << path;
        EXPECT_FALSE(loaded) << path;
    }
    ASSERT_EQ(log.logLines().size(), 2u);
    for (const auto& line : log.logLines()) {
        EXPECT_NE(line.find("the file is not a regular file"), std::string::npos) << line;
    }
}

TEST(QCViewLoadTest, BuiltInCompositionsPublishTheTrackAndFeedInputsInOrder) {
    // Keys are case-sensitive, so "Album" and "album" or "PlayCount" and "playCount" are separate
    // inputs and both must be published. The order is part of the comparison: moving an entry in
    // the composition fails the test even if no key is lost.
    const std::vector<std::string> track = {"Name",
                                            "Artist",
                                            "Album",
                                            "Artwork",
                                            "IsArtworkAvailable",
                                            "Year",
                                            "UserRating",
                                            "PlayCount",
                                            "TrackNumber",
                                            "TrackCount",
                                            "DiscNumber",
                                            "DiscCount",
                                            "Genre",
                                            "Composer",
                                            "Length",
                                            "album",
                                            "albumArt",
                                            "artist",
                                            "isPlaying",
                                            "name",
                                            "numTracks",
                                            "playCount",
                                            "Show_CD",
                                            "Show_cover_transition",
                                            "Show_help_on_start",
                                            "Cover_transition",
                                            "trackNumber",
                                            "Transition_selection",
                                            "userRating",
                                            "volumeArt",
                                            "year",
                                            "totalTimeInMS",
                                            "genre",
                                            "Show_performance_info",
                                            "Christmas_mode"};
    auto feed = std::make_shared<QCView>();
    ASSERT_TRUE(feed->loadCompositionFromFile(kResources + "Vistrel Feed Chronicle.qtz"));
    std::vector<std::string> expected = track;
    expected.insert(expected.end(), {"Vistrel_RSS_Feed", "Vistrel_RSS_ArticlesCount"});
    EXPECT_EQ(feed->inputKeys(), expected);
    EXPECT_EQ(feed->valueForInputKey("Vistrel_RSS_ArticlesCount").integer(), 0);
    // The kind is checked besides the number, so that a default of some other kind that merely
    // reads as 0 does not pass.
    EXPECT_EQ(feed->valueForInputKey("Vistrel_RSS_ArticlesCount").kind(), Value::Kind::Integer);

    auto still = std::make_shared<QCView>();
    ASSERT_TRUE(still->loadCompositionFromFile(kResources + "Cover Art Still.qtz"));
    EXPECT_EQ(still->inputKeys(),
              (std::vector<std::string>{"Artwork", "RequiresSquareImage", "Name", "Artist"}));
}

TEST(QCViewLoadTest, InputsHoldValuesAndNilGoesBackToTheDefault) {
    auto view = std::make_shared<QCView>();
    EXPECT_FALSE(view->setValue(Value("x"), "Title"));  // nothing loaded
    ASSERT_TRUE(view->loadCompositionFromFile(kFixtures + "Small.qtz"));

    EXPECT_EQ(view->valueForInputKey("Title"), Value("Hello"));
    // An input published without a default reads as nil, which looks the same as an unknown key;
    // only the result of setValue() tells the two apart.
    EXPECT_TRUE(view->valueForInputKey("Picture").isNil());
    EXPECT_TRUE(view->setValue(Value("Night Drive"), "Title"));
    EXPECT_EQ(view->valueForInputKey("Title"), Value("Night Drive"));
    EXPECT_TRUE(view->setValue(Value(), "Title"));
    EXPECT_EQ(view->valueForInputKey("Title"), Value("Hello"));

    auto image = solidImage(2, 2, 1, 2, 3);
    EXPECT_TRUE(view->setValue(Value(image), "Picture"));
    // Compares pointers, so the view must hand back the very image object it was given and not an
    // equal copy.
    EXPECT_EQ(view->valueForInputKey("Picture").objectAs<NSImage>(), image);
    EXPECT_TRUE(view->setValue(Value("not a number"), "Count"));  // kept as given
    EXPECT_EQ(view->valueForInputKey("Count"), Value("not a number"));

    // Setting an unpublished key is refused and leaves no trace: reading it afterwards still gives
    // nil.
    EXPECT_FALSE(view->setValue(Value(1), "Unpublished"));
    EXPECT_TRUE(view->valueForInputKey("Unpublished").isNil());

    // A new load starts from the defaults.
    ASSERT_TRUE(view->loadCompositionFromFile(kFixtures + "Small.qtz"));
    // Count last held a text, so reading 3 here shows that loading the same path again really
    // resets the inputs and is not skipped as already done.
    EXPECT_EQ(view->valueForInputKey("Count"), Value(3));
}

// Inputs are found by key however many a composition publishes; listing keeps publication order.
TEST(QCViewLoadTest, ManyInputsKeepTheirOrderAndEachIsFoundByItsKey) {
    TemporaryFiles files;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>OrvexCompositionVersion</key><integer>1</integer><key>Inputs</key><array>";
    std::vector<std::string> keys;
    // Descending names: an order no sorted container would give back.
    for (int i = 20000; i > 0; --i) {
        // The number in the key doubles as the default value, so each key predicts what must be
        // read from it.
        keys.push_back("Input" + std::to_string(i));
        xml += "<dict><key>Key</key><string>" + keys.back() +
               "</string><key>Type</key><string>Number</string><key>Default</key><integer>" +
               std::to_string(i) + "</integer></dict>";
    }
    xml += "</array></dict></plist>";
    auto view = std::make_shared<QCView>();
    ASSERT_TRUE(view->loadCompositionFromFile(files.write("Many.qtz", xml)));
    EXPECT_EQ(view->inputKeys(), keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Index 0 holds Input20000 and the last index, 19999, holds Input1, so the number is the
        // size minus the index. Each value is negated once checked. Later keys are still expected
        // to hold their positive default, so a write that landed on one of them would be noticed.
        // A lookup walking the list would need about 200 million comparisons for each of the three
        // calls.
        const auto number = static_cast<std::int64_t>(keys.size() - i);
        ASSERT_EQ(view->valueForInputKey(keys[i]), Value(number)) << keys[i];
        ASSERT_TRUE(view->setValue(Value(-number), keys[i]));
        ASSERT_EQ(view->valueForInputKey(keys[i]), Value(-number));
    }
    // The loop above stops at 1, so this key is just past the published ones.
    EXPECT_FALSE(view->setValue(Value(1), "Input0"));
}

// Gives each test a loaded view that is not yet in the window and a frame interval of 0.1 s, from
// 10 frames a second. Tests add the view and start rendering themselves, since the order of these
// steps is part of what they check.
class QCViewRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 64, 48));
        view = std::make_shared<QCView>(NSMakeRect(0, 0, 64, 48));
        view->setMaxRenderingFrameRate(10);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // view that has nothing loaded.
        ASSERT_TRUE(view->loadCompositionFromFile(kFixtures + "Small.qtz"));
    }
    // Draws the window before taking the snapshot, so the pixels include the view's latest frame.
    // It does not move the run loop: a changed value must be rendered first, through runDue() or
    // advance(). The pixels are returned as a copy and stay valid after later frames.
    NSImage::Pixels shown() {
        window->display();
        return *window->snapshot()->rgbaPixels();
    }

    // Declared first, so it exists before the window and view are made and is destroyed after
    // them.
    orvex::test::ManualRunLoop run;
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<QCView> view;
};

TEST_F(QCViewRenderTest, RendersOnlyWhileRenderingAndInAWindow) {
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 0u);
    EXPECT_TRUE(view->startRendering());
    // A whole second is ten intervals, ample time for a frame if a started view without a window
    // could draw one.
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 0u);  // no window

    window->contentView()->addSubview(view);
    run.runDue();
    EXPECT_EQ(view->renderedFrameCount(), 1u);

    view->removeFromSuperview();
    // The change made out of the window must neither draw there nor be lost: the count stays at 1,
    // then goes up by exactly one when the view returns.
    view->setValue(Value("Out of sight"), "Title");
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 1u);
    window->contentView()->addSubview(view);
    run.runDue();
    EXPECT_EQ(view->renderedFrameCount(), 2u);  // the change shows once back in the window

    view->stopRendering();
    view->setValue(Value("Stopped"), "Title");
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 2u);
    EXPECT_FALSE(view->isRendering());
}

TEST_F(QCViewRenderTest, AutostartBeginsOnceLoadedAndInAWindow) {
    auto other = std::make_shared<QCView>(NSMakeRect(0, 0, 32, 32));
    window->contentView()->addSubview(other);
    run.runDue();
    EXPECT_FALSE(other->isRendering());
    EXPECT_FALSE(other->startRendering());  // nothing loaded

    // Autostart is set before the load, so the load is the last condition to be met and starts
    // rendering by itself. The check comes before the run loop turns: starting is immediate, only
    // the frame waits for the loop.
    other->setAutostartsRendering(true);
    ASSERT_TRUE(other->loadCompositionFromFile(kFixtures + "Small.qtz"));
    EXPECT_TRUE(other->isRendering());
    run.runDue();
    EXPECT_EQ(other->renderedFrameCount(), 1u);

    // Off: loading into a view in a window starts nothing.
    window->contentView()->addSubview(view);
    view->setAutostartsRendering(false);
    ASSERT_TRUE(view->loadCompositionFromFile(kFixtures + "Small.qtz"));
    run.advance(1.0);
    EXPECT_FALSE(view->isRendering());
    EXPECT_EQ(view->renderedFrameCount(), 0u);

    // On, then put in a window: starts on arrival.
    auto late = std::make_shared<QCView>(NSMakeRect(0, 0, 16, 16));
    // Here the window is the last condition. Loading alone must not start anything, and adding the
    // view starts it at once, without a turn of the run loop.
    late->setAutostartsRendering(true);
    ASSERT_TRUE(late->loadCompositionFromFile(kFixtures + "Small.qtz"));
    EXPECT_FALSE(late->isRendering());
    window->contentView()->addSubview(late);
    EXPECT_TRUE(late->isRendering());
}

TEST_F(QCViewRenderTest, RendersAtMostOnceAnIntervalAndNothingWhenNothingChanged) {
    window->contentView()->addSubview(view);
    view->play();
    run.runDue();
    ASSERT_EQ(view->renderedFrameCount(), 1u);

    run.advance(5.0);
    EXPECT_EQ(view->renderedFrameCount(), 1u);  // idle
    // Setting an equal value or an equal frame counts as no change. Without that comparison a
    // caller that repeats its values would cause a redraw each interval.
    view->setValue(Value("Hello"), "Title");    // the value it already has
    view->setFrame(NSMakeRect(0, 0, 64, 48));
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 1u);

    // The first change after a quiet spell shows at once; the rest of a burst waits for the end of
    // the interval (0.1 s at 10 frames a second) and shows as one frame.
    for (int i = 0; i < 20; ++i) {
        // Twenty steps of 0.004 s cover 0.08 s. The first change draws the second frame at the
        // start of the burst, so the next one is due at 0.1 s. The advances below stop at 0.0999
        // s, where the count is still 2, and then at 0.1001 s, where the remaining changes appear
        // as frame 3.
        view->setValue(Value(i), "Count");
        run.advance(0.004);
    }
    EXPECT_EQ(view->renderedFrameCount(), 2u);
    run.advance(0.0199);
    EXPECT_EQ(view->renderedFrameCount(), 2u);
    run.advance(0.0002);
    EXPECT_EQ(view->renderedFrameCount(), 3u);
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 3u);

    view->setFrame(NSMakeRect(0, 0, 32, 24));  // a new size is a change
    run.advance(0.1);
    EXPECT_EQ(view->renderedFrameCount(), 4u);
}

TEST_F(QCViewRenderTest, PausedRenderingWaitsAndResumesWithTheLatestValues) {
    window->contentView()->addSubview(view);
    view->startRendering();
    run.runDue();
    view->pauseRendering();
    EXPECT_TRUE(view->isPausedRendering());
    // Two changes made during the pause give one frame on resuming, not one each, so the count
    // goes from 1 to 2.
    view->setValue(Value("A"), "Title");
    view->setValue(Value("B"), "Title");
    run.advance(1.0);
    EXPECT_EQ(view->renderedFrameCount(), 1u);
    view->resumeRendering();
    run.runDue();
    EXPECT_EQ(view->renderedFrameCount(), 2u);
    EXPECT_FALSE(view->isPausedRendering());
}

TEST_F(QCViewRenderTest, DrawsBackgroundFillImageTextAndHeadlines) {
    window->contentView()->addSubview(view);
    view->startRendering();
    // The picture is square and its area is 32 by 24, so aspect fit scales it to 24 by 24 and
    // centres it from x = 4 to x = 28. That is why (16, 12) is green while (2, 12) still shows the
    // background.
    view->setValue(Value(solidImage(8, 8, 0, 255, 0)), "Picture");
    view->setValue(Value(""), "Title");
    run.runDue();
    NSImage::Pixels frame = shown();
    // Layers of Small.qtz: a half-transparent red band over the bottom quarter, the picture in the
    // top-left quarter, the title in the top-right quarter, headlines over the bottom half.
    EXPECT_EQ(rgbAt(frame, 60, 30), (std::array<int, 3>{0x20, 0x30, 0x40}));
    // Half red over the background 20 30 40 (hex) gives (255 + 32) / 2 = 143, or 8f, for red, 48 /
    // 2 = 24, or 18, for green and 64 / 2 = 32, or 20, for blue. The tolerance of 2 leaves room
    // for rounding in the blend.
    const auto band = rgbAt(frame, 60, 44);
    EXPECT_NEAR(band[0], 0x8f, 2);
    EXPECT_NEAR(band[1], 0x18, 2);
    EXPECT_NEAR(band[2], 0x20, 2);
    EXPECT_EQ(rgbAt(frame, 16, 12), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgbAt(frame, 2, 12), (std::array<int, 3>{0x20, 0x30, 0x40}));  // aspect fit leaves the sides

    // Counts pixels that differ from the plain background; x1 and y1 are exclusive. The areas
    // tested must hold nothing but text, so the headlines area stops at y = 36, where the red band
    // begins. One row further would already add 64 pixels of band.
    const auto inkIn = [](const NSImage::Pixels& p, int x0, int y0, int x1, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) ink += rgbAt(p, x, y) != std::array<int, 3>{0x20, 0x30, 0x40};
        }
        return ink;
    };
    EXPECT_EQ(inkIn(frame, 32, 0, 64, 24), 0);
    EXPECT_EQ(inkIn(frame, 0, 24, 64, 36), 0);

    view->setValue(Value("Wide Title"), "Title");
    view->setValue(Value(R"({"Title": "News", "Articles": [{"title": "First"}, {"title": "Second"}]})"),
                   "Feed");
    // A full interval has to pass since the first frame; both values then show in one new frame.
    run.advance(0.1);
    frame = shown();
    // A low threshold instead of an exact count, because the number of inked pixels depends on the
    // font and its smoothing.
    EXPECT_GT(inkIn(frame, 32, 0, 64, 24), 20);
    EXPECT_GT(inkIn(frame, 0, 24, 64, 36), 20);

    // A feed text that is no JSON (or cut short) draws no headlines and breaks nothing.
    for (const char* bad : {"{\"Title\": \"News\", \"Articles\": [", "not json", "[1, 2]", "\xff\xfe"}) {
        // The first bad text follows a feed with headlines, so no ink means that the old headlines
        // are cleared, not kept. The array is valid JSON of the wrong shape, and the last text is
        // not valid UTF-8.
        view->setValue(Value(bad), "Feed");
        run.advance(0.1);
        EXPECT_EQ(inkIn(shown(), 0, 24, 64, 36), 0) << bad;
    }
}

// A text layer writes a number input as the number's own text, whatever kind of number it is.
TEST_F(QCViewRenderTest, ATextLayerWritesNumbersOfEveryKind) {
    window->contentView()->addSubview(view);
    view->startRendering();
    for (const Value& number : {Value(42), Value(2.5), Value(12345678901234567890ull)}) {
        // The number's description, set as a plain text, gives the reference picture. The number
        // itself must then produce identical pixels. The largest value lies above the signed
        // 64-bit range, so printing it as a signed integer would show a different text.
        view->setValue(Value(number.description()), "Title");
        run.advance(0.1);
        const NSImage::Pixels written = shown();
        view->setValue(number, "Title");
        run.advance(0.1);
        EXPECT_EQ(shown().rgba, written.rgba) << number.description();
    }
}

TEST_F(QCViewRenderTest, BuiltInCompositionsRenderTrackAndFeed) {
    auto wide = std::make_shared<NSWindow>(NSMakeRect(0, 0, 320, 180));
    for (const char* name : {"Vistrel Feed Chronicle.qtz", "Cover Art Still.qtz"}) {
        auto big = std::make_shared<QCView>();
        // The view is made without a size and takes the window's, as the frame width of 320 shows
        // below. Autostart and the window come before the load, so the load starts rendering.
        big->setAutostartsRendering(true);
        wide->setContentView(big);
        ASSERT_TRUE(big->loadCompositionFromFile(kResources + name));
        big->setValue(Value(NSImage::initWithContentsOfFile(kResources + "ArtworkEmpty.png")), "Artwork");
        big->setValue(Value("A title long enough to need cutting at the end of the line, surely"), "Name");
        // Mixes valid multi-byte characters with a lone lead byte, as damaged tags may contain;
        // the frame must still be drawn.
        big->setValue(Value("Artist \xe2\x80\x94 with \xc3\xa9 and a broken \xc3 byte"), "Artist");
        // The still composition does not publish this key, so the call is refused there and its
        // result is deliberately not checked.
        big->setValue(Value(R"({"Title": "Hello", "Articles": null})"), "Vistrel_RSS_Feed");
        run.runDue();
        // All the values are set before the run loop turns, so they share the first frame.
        EXPECT_EQ(big->renderedFrameCount(), 1u) << name;
        ASSERT_NE(big->currentFrame(), nullptr);
        EXPECT_EQ(big->currentFrame()->rgbaPixels()->width, 320);
    }
}

TEST_F(QCViewRenderTest, TheChronicleShowsItsHeadlinesPanelOnlyWithHeadlinesAndAPlaceholderForNoArtwork) {
    auto wide = std::make_shared<NSWindow>(NSMakeRect(0, 0, 320, 180));
    auto chronicle = std::make_shared<QCView>();
    chronicle->setAutostartsRendering(true);
    wide->setContentView(chronicle);
    ASSERT_TRUE(chronicle->loadCompositionFromFile(kResources + "Vistrel Feed Chronicle.qtz"));
    const std::array<int, 3> background{0x0e, 0x11, 0x16}, panel{0x16, 0x1b, 0x22};
    // Moves the clock on so that pending changes are drawn, then copies the current frame's
    // pixels. It reads the view's own frame, so the window need not be displayed.
    const auto frame = [&] {
        run.advance(0.1);
        return *chronicle->currentFrame()->rgbaPixels();
    };

    // A fresh start: the feed placeholder has no articles and no track has an artwork.
    chronicle->setValue(Value(R"({"Title": "Hello", "Description": "Vistrel", "Articles": null})"),
                        "Vistrel_RSS_Feed");
    auto pixels = frame();
    // The first two points lie where the headlines panel would be, near the bottom right corner of
    // the 320 by 180 frame and at the panel's edge. Plain background at both means that the whole
    // panel is left out, not just its text.
    EXPECT_EQ(rgbAt(pixels, 316, 176), background) << "an empty headlines panel";
    EXPECT_EQ(rgbAt(pixels, 316, 124), background) << "the panel's edge";
    EXPECT_NE(rgbAt(pixels, 64, 63), background) << "no placeholder where the artwork goes";

    chronicle->setValue(Value(R"({"Title": "News", "Articles": [{"title": "First"}]})"), "Vistrel_RSS_Feed");
    chronicle->setValue(Value(solidImage(8, 8, 0, 255, 0)), "Artwork");
    // Reads the same two places again after the feed and artwork changed, so both the panel and
    // the picture are seen to replace what was there.
    pixels = frame();
    EXPECT_EQ(rgbAt(pixels, 316, 176), panel);
    EXPECT_EQ(rgbAt(pixels, 64, 63), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace
