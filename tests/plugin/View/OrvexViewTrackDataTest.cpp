#include <cairo.h>
#include <gtest/gtest.h>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "View/TrackDataKeys.h"
#include "appkit/NSImage.h"
#include "foundation/Base64.h"
#include "scripting/iTunesTrack.h"
#include "support/PluginEnvironment.h"

namespace {

using foundation::Value;
using orvex::test::PluginEnvironment;

// A PNG whose red channel tells the column and whose green channel tells the row.
std::vector<std::uint8_t> gradientPNG(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by the surface's stride, since cairo may pad a row beyond four bytes
        // per pixel.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // The scale runs from 0 at the first column to 255 at the last. Dividing by width - 1
            // requires a width of at least 2, and the same holds for the height. At width 640,
            // column 80 gives 31 and column 559 gives 223.
            std::uint32_t red = static_cast<std::uint32_t>(x * 255 / (width - 1));
            std::uint32_t green = static_cast<std::uint32_t>(y * 255 / (height - 1));
            row[x] = 0xFF000000u | (red << 16) | (green << 8);
        }
    }
    // Required after writing to the pixels directly, so that cairo does not work from cached
    // contents when it encodes the image.
    cairo_surface_mark_dirty(surface);
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            // Cairo may deliver the PNG in several pieces, so each call appends to the vector
            // passed as closure.
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

Value packet(Value::Dictionary fields) {
    return Value(std::move(fields));
}

// The picture travels as Base64 text inside the packet, as the view expects to decode it.
Value artworkPacket(int width, int height) {
    return packet(
        {{"Name", "Song"}, {"Track Artwork", foundation::Base64::encode(gradientPNG(width, height))}});
}

// The view stays null until show() is called; the helpers below dereference it without a check.
class TrackDataTest : public ::testing::Test {
protected:
    PluginEnvironment env;
    std::shared_ptr<OrvexView> view;

    void show(const std::string& fixture) {
        std::string path =
            env.makeComposition(fixture, PluginEnvironment::fixture("compositions/" + fixture));
        // Both settings must be stored before makeView(), because the first turn loads the active
        // file.
        env.defaults()->setObject(Value(Value::Array{path}), "Files Paths");
        env.defaults()->setObject(path, "Active File Path");
        view = env.makeView();
        env.run.runDue();
        // Confirms that the requested fixture was loaded and not some other composition, since the
        // later checks depend on its inputs. A failure leaves just this helper.
        ASSERT_EQ(view->viewQuartzComposition()->loadedPath(), path);
    }
    // Looks up with find so that reading an absent key yields nil and does not create an entry.
    Value track(const std::string& key) const {
        auto it = view->dataiTunes().find(key);
        return it == view->dataiTunes().end() ? Value() : it->second;
    }
    Value input(const std::string& key) const { return view->viewQuartzComposition()->valueForInputKey(key); }
    // A missing image and one without pixels both give 0 x 0, which fails a size comparison
    // without a null dereference.
    std::pair<int, int> inputImageSize(const std::string& key) const {
        auto image = input(key).objectAs<appkit::NSImage>();
        auto pixels = image ? image->rgbaPixels() : std::nullopt;
        return pixels ? std::make_pair(pixels->width, pixels->height) : std::make_pair(0, 0);
    }
};

TEST_F(TrackDataTest, LengthRuleReadsMinutesAndSecondsOnly) {
    show("AllTrackInputs.qtz");
    // The text needs exactly one colon; otherwise the result is 0. "3:45" gives (3 * 60 + 45) *
    // 1000 = 225000. The sign belongs to the minutes alone, so "-1:30" gives (-60 + 30) * 1000 =
    // -30000. Unreadable minutes count as 0, as do empty seconds, and overflow stops at the limits
    // of the 64-bit range.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"3:45", 225000},
        {"61:05", 3665000},
        {"1:02:03", 0},
        {"", 0},
        {"345", 0},
        {" 3: 45", 225000},
        {"-1:30", -30000},
        {"+2:00", 120000},
        {"x:10", 10000},
        {"3:", 180000},
        {"99999999999999999999:00", INT64_MAX},
        {"-99999999999999999999:00", INT64_MIN},
    };
    for (const auto& [time, expected] : cases) {
        view->setTrackDataFromPacket(packet({{"Time", time}, {"Length", "whatever"}}));
        EXPECT_EQ(track("totalTimeInMS"), Value(expected)) << time;
        // The packet's own length text is kept as it is and plays no part in the computed time.
        EXPECT_EQ(track("Length"), Value("whatever"));
    }
}

TEST_F(TrackDataTest, PacketFieldsBecomeTextsIntegersAliasesAndFlags) {
    show("AllTrackInputs.qtz");
    view->setTrackDataFromPacket(packet({{"Name", "Song"},
                                         {"Artist", "Band"},
                                         {"Album", "Record"},
                                         {"Year", 1999.7},
                                         {"TrackCount", 12},
                                         {"PlayCount", "many"},
                                         {"Genre", Value::null()},
                                         {"Player State", "Playing"},
                                         {"Date", "2024"}}));
    EXPECT_EQ(track("Name"), Value("Song"));
    EXPECT_EQ(track("name"), Value("Song"));
    EXPECT_EQ(track("album"), Value("Record"));
    // Integer fields lose their fraction without rounding, so 1999.7 becomes 1999. Text that is no
    // number, such as "many", becomes 0 below.
    EXPECT_EQ(track("Year"), Value(1999));
    EXPECT_EQ(track("numTracks"), Value(12));
    EXPECT_EQ(track("PlayCount"), Value(0));
    // An absent text field becomes an empty text, whereas an explicit null becomes the text
    // "<null>".
    EXPECT_EQ(track("Composer"), Value(""));
    EXPECT_EQ(track("Genre"), Value("<null>"));
    EXPECT_EQ(track("isPlaying"), Value(true));
    EXPECT_EQ(track("Show_CD"), Value(true));
    EXPECT_EQ(track("Christmas_mode"), Value(false));
    EXPECT_EQ(track("Date"), Value("2024"));
    // The inputs are filled in a later turn than the dictionary, so they can be read after this.
    env.run.runDue();
    EXPECT_EQ(input("Name"), Value("Song"));
    EXPECT_EQ(input("numTracks"), Value(12));
    EXPECT_EQ(input("Show_informations"), Value());  // not on the list
}

TEST_F(TrackDataTest, ArtworkPresentAbsentOrBroken) {
    show("AllTrackInputs.qtz");
    view->setTrackDataFromPacket(artworkPacket(64, 48));
    EXPECT_EQ(track("IsArtworkAvailable"), Value(true));
    ASSERT_TRUE(track("Artwork").objectAs<appkit::NSImage>());
    EXPECT_EQ(track("Artwork"), track("albumArt"));
    // The debug image, the artwork and its alias all refer to the same image object.
    EXPECT_EQ(view->debugImage(), track("Artwork"));

    view->setTrackDataFromPacket(packet({{"Name", "Plain"}}));
    EXPECT_EQ(track("IsArtworkAvailable"), Value(false));
    EXPECT_EQ(track("Artwork").objectAs<appkit::NSImage>(), appkit::NSImage::imageNamed("ArtworkEmpty"));
    // Without this check the comparison above would also hold if both sides were null.
    EXPECT_TRUE(track("Artwork").objectAs<appkit::NSImage>());

    // The availability flag follows the presence of the field, not the success of decoding. Bad
    // text, data that is no image and a number therefore all give yes together with a nil image.
    for (Value broken : {Value("not base64!"), Value("aGVs\nbG8="), Value("aGVsbG8="), Value(42)}) {
        view->setTrackDataFromPacket(packet({{"Track Artwork", broken}}));
        EXPECT_EQ(track("IsArtworkAvailable"), Value(true));
        EXPECT_TRUE(track("Artwork").isNil()) << broken.description();
        EXPECT_TRUE(track("albumArt").isNil());
    }
}

// Album artwork is a few thousand pixels a side at most; anything larger is refused before it is
// decoded, with a line that says why (once, however many follow), and counts as an artwork that did
// not decode.
TEST_F(TrackDataTest, ArtworkLargerThanAnyCoverIsRefusedWithAReason) {
    show("AllTrackInputs.qtz");
    const struct {
        int width, height;
        bool shown;
    } cases[] = {{4096, 2, true}, {2, 4096, true}, {4097, 2, false}, {2, 4097, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        view->setTrackDataFromPacket(artworkPacket(c.width, c.height));
        EXPECT_EQ(track("IsArtworkAvailable"), Value(true));
        EXPECT_EQ(static_cast<bool>(track("Artwork").objectAs<appkit::NSImage>()), c.shown);
        EXPECT_EQ(track("Artwork"), track("albumArt"));
    }
    auto linesWith = [&](const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : env.logs.logLines()) n += line.find(text) != std::string::npos;
        return n;
    };
    EXPECT_EQ(linesWith("artwork refused"), 1u);
    EXPECT_EQ(linesWith("4097 \u00D7 2 pixels"), 1u);
}

TEST_F(TrackDataTest, PlayingStateDropsAtMostOncePerFiveSecondsOfUpdates) {
    show("SquareArtwork.qtz");
    const Value playing = packet({{"Player State", "Playing"}});
    env.run.advance(4.0);
    view->setTrackDataFromPacket(playing);
    EXPECT_TRUE(input("isPlaying").isNil());  // within 5 s of start-up: no reset
    env.run.runDue();
    EXPECT_EQ(input("isPlaying"), Value(true));

    env.run.advance(2.0);  // 6 s since start-up
    view->setTrackDataFromPacket(playing);
    // 6 seconds exceed the limit of 5, so the input drops to no right away and returns to yes in
    // the next turn.
    EXPECT_EQ(input("isPlaying"), Value(false));
    env.run.runDue();
    EXPECT_EQ(input("isPlaying"), Value(true));

    env.run.advance(5.0);  // exactly 5 s since the reset: not more than 5
    view->setTrackDataFromPacket(playing);
    // The reset happened at 6 s and the clock now shows 11 s. The difference is exactly 5, the
    // comparison is strict, and so the input stays at yes.
    EXPECT_EQ(input("isPlaying"), Value(true));
}

TEST_F(TrackDataTest, EmptyTrackDataClearsEveryPublishedTrackInputAndLeavesOthers) {
    show("AllTrackInputs.qtz");
    view->setTrackDataFromPacket(artworkPacket(8, 8));
    env.run.runDue();
    EXPECT_EQ(input("Show_CD"), Value(true));
    EXPECT_TRUE(input("volumeArt").isNil());
    view->removeiTunesData();
    EXPECT_TRUE(view->dataiTunes().empty());
    env.run.runDue();
    // Walks the shared list of names, so an input added to that list is covered here too.
    for (const char* name : trackkeys::kTrackInputNames) EXPECT_TRUE(input(name).isNil()) << name;
    // This input is not among the track inputs, and clearing must leave its value alone.
    EXPECT_EQ(input("Untouched"), Value("kept"));
    EXPECT_TRUE(view->compositionSupportsItunes());
    EXPECT_TRUE(view->isQCSystemCompatible());
}

TEST_F(TrackDataTest, SquareCompositionsGetACentredSquareCrop) {
    show("SquareArtwork.qtz");
    // The side of the square is the smaller of width and height; an image that is already square
    // keeps its size.
    const struct { int w, h, side; } cases[] = {{640, 480, 480}, {480, 640, 480}, {300, 300, 300}};
    for (const auto& c : cases) {
        view->setTrackDataFromPacket(artworkPacket(c.w, c.h));
        env.run.runDue();
        EXPECT_EQ(inputImageSize("Artwork"), std::make_pair(c.side, c.side)) << c.w << "x" << c.h;
        EXPECT_EQ(inputImageSize("albumArt"), std::make_pair(c.side, c.side));
    }
    // The last crop of 640 x 480 keeps columns 80 to 559: check the red channel at both edges.
    view->setTrackDataFromPacket(artworkPacket(640, 480));
    env.run.runDue();
    auto pixels = input("Artwork").objectAs<appkit::NSImage>()->rgbaPixels();
    ASSERT_TRUE(pixels);
    // Pixels are four bytes each with red first, and rows follow one another without padding.
    auto red = [&](int x, int y) { return static_cast<int>(pixels->rgba[(y * pixels->width + x) * 4]); };
    // (640 - 480) / 2 = 80 columns are cut on each side. The left edge should thus have red 31 and
    // the right edge 223; the tolerance of 2 allows for rounding while drawing.
    EXPECT_NEAR(red(0, 240), 80 * 255 / 639, 2);
    EXPECT_NEAR(red(479, 240), 559 * 255 / 639, 2);

    // An image without representations goes through unchanged.
    auto blank = appkit::NSImage::initWithSize(appkit::NSMakeSize(10, 20));
    view->mutableDataiTunes()["Artwork"] = Value(blank);
    // A direct call writes the inputs immediately, so no run-loop turn is needed before the check.
    view->updateQCRendererInputData();
    EXPECT_EQ(input("Artwork").objectAs<appkit::NSImage>(), blank);
}

TEST_F(TrackDataTest, CompositionsWithoutTheDeclarationGetTheArtworkAsItIs) {
    show("AllTrackInputs.qtz");
    view->setTrackDataFromPacket(artworkPacket(640, 480));
    env.run.runDue();
    EXPECT_EQ(inputImageSize("Artwork"), std::make_pair(640, 480));
    // Not merely the same size: the input holds the very image from the dictionary, with no copy
    // drawn in between.
    EXPECT_EQ(input("Artwork"), track("Artwork"));
}

TEST(TrackDataOlderSystems, PlayerTrackFillsTheSameKeysAndNameShowsNoMusicWhileThePlayerIsNotRunning) {
    PluginEnvironment env("10.13.6");
    std::string path =
        env.makeComposition("All.qtz", PluginEnvironment::fixture("compositions/AllTrackInputs.qtz"));
    env.defaults()->setObject(Value(Value::Array{path}), "Files Paths");
    env.defaults()->setObject(path, "Active File Path");
    auto view = env.makeView();
    env.run.runDue();
    auto composition = view->viewQuartzComposition();
    // The name input already carries the notice after the first load, before any track has been
    // announced.
    EXPECT_EQ(composition->valueForInputKey("Name"), Value("No music playing"));

    auto t = std::make_shared<scripting::iTunesTrack>();
    t->name = "Tune";
    t->album = "LP";
    t->trackCount = 9;
    t->time = "4:05";
    auto art = std::make_shared<scripting::iTunesArtwork>();
    art->setRawData(Value::data(gradientPNG(20, 10)));
    t->artworks.push_back(art);
    // The bridge hands over the track object itself under "TrackData", not a dictionary of fields
    // like the companion's packet.
    view->trackChanged(Value(Value::Dictionary{{"TrackData", Value(t)}, {"Date", Value::date(0)}}));
    const auto& d = view->dataiTunes();
    EXPECT_EQ(d.at("name"), Value("Tune"));
    EXPECT_EQ(d.at("numTracks"), Value(9));
    // "4:05" is 4 * 60 + 5 = 245 seconds, so the same rule applies as for packets.
    EXPECT_EQ(d.at("totalTimeInMS"), Value(245000));
    EXPECT_EQ(d.at("Artist"), Value(""));
    EXPECT_EQ(d.at("IsArtworkAvailable"), Value(true));
    // Unlike the packet route, which keeps a "Date" field, this route does not carry the
    // notification's date into the dictionary.
    EXPECT_EQ(d.count("Date"), 0u);
    EXPECT_EQ(d.at("isPlaying"), Value(false));
    env.run.runDue();
    // The bridge's player is not running here, so the name input says so.
    EXPECT_EQ(composition->valueForInputKey("Name"), Value("No music playing"));
    // Only the capitalised input is replaced by the notice; the lower-case alias still shows the
    // track's name.
    EXPECT_EQ(composition->valueForInputKey("name"), Value("Tune"));

    // A track with no artwork must switch the flag back to no, although the previous track had set
    // it.
    view->setTrackData(Value(std::make_shared<scripting::iTunesTrack>()));
    EXPECT_EQ(view->dataiTunes().at("IsArtworkAvailable"), Value(false));
}

// Hides the static function of its base. Static functions are not virtual, so validString can
// reach this version just through its template argument.
struct ShoutingString : kq::NSStringKq {
    static std::string validatedString(const Value& value) {
        std::string shouted = kq::NSStringKq::validatedString(value);
        shouted.insert(shouted.begin(), '!');
        return shouted;
    }
};

TEST(TextValidation, ValidStringGivesTextForEveryValue) {
    using kq::NSStringKq;
    EXPECT_EQ(NSStringKq::validString(Value()), "");
    EXPECT_EQ(NSStringKq::validString(Value("")), "");
    EXPECT_EQ(NSStringKq::validString(Value("Song")), "Song");
    EXPECT_EQ(NSStringKq::validString(Value(5)), "5");
    EXPECT_EQ(NSStringKq::validString(Value(2.5)), "2.5");
    EXPECT_EQ(NSStringKq::validString(Value(true)), "1");
    EXPECT_EQ(NSStringKq::validString(Value::null()), "<null>");
    EXPECT_EQ(ShoutingString::validString<ShoutingString>(Value("a")), "!a");
    EXPECT_EQ(NSStringKq::stringFromBoolean(true), "1");
    EXPECT_EQ(NSStringKq::stringFromBoolean(false), "0");
    EXPECT_EQ(NSStringKq::stringWithData({}), "");
    EXPECT_EQ(NSStringKq::stringWithData({0xC3, 0x28}), std::nullopt);
    EXPECT_EQ(NSStringKq::stringWithData({0xC3, 0xA9}), "\xC3\xA9");
    // Strict UTF-8: overlong forms, surrogates, values past U+10FFFF and cut sequences are refused.
    const std::vector<Value::Bytes> refused{
        {0xC0, 0x80}, {0xE0, 0x80, 0x80}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}, {0xE2, 0x82}, {0xFF}};
    for (const auto& bytes : refused) EXPECT_EQ(NSStringKq::stringWithData(bytes), std::nullopt);
    EXPECT_EQ(NSStringKq::stringWithData({0xF4, 0x8F, 0xBF, 0xBF}), "\xF4\x8F\xBF\xBF");
}

}  // namespace
