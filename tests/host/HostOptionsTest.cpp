/*
 * Checks how command-line arguments, the screen saver's window variable and the desktop's theme
 * strings become host settings. Argument lists go through one local helper that builds an argv and
 * calls the real parser, which gives back either options or nothing plus an error text. Tests of
 * accepted input compare the resulting fields, and tests of refused input expect no options, in
 * most cases with a check of the message. The window variable is a second step applied to options
 * already parsed, because its effect depends on the mode the arguments chose. Theme strings are
 * passed straight to static functions, so no desktop or display is needed.
 */
#include <gtest/gtest.h>

#include "DesktopAppearance.h"
#include "HostOptions.h"

namespace {

// Takes the arguments by value because the parser wants mutable char pointers. The program name
// goes in first, as argv[0], and the pointers are collected only after that insertion, since
// inserting moves the strings. They point into the local vector and die with this call.
std::optional<HostOptions> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "orvex-saver");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return HostOptions::parse(static_cast<int>(argv.size()), argv.data(), "/bundle", error);
}

using Presentation = HostOptions::Presentation;

// Hex and decimal ids must give the same number: 0x2a00007 is 44040199. Single and double dashes
// are equal, and a window id wins over --root in either order.
TEST(HostOptionsPresentation, ReadsTheModesAndWindowIds) {
    struct Case {
        std::vector<std::string> args;
        Presentation presentation;
        unsigned long windowId;
    };
    for (const Case& c : {Case{{}, Presentation::Headless, 0}, Case{{"--window"}, Presentation::Window, 0},
                          Case{{"--window-id", "0x2a00007"}, Presentation::WindowId, 0x2a00007},
                          Case{{"-window-id", "44040199"}, Presentation::WindowId, 44040199},
                          Case{{"--root"}, Presentation::Root, 0}, Case{{"-root"}, Presentation::Root, 0},
                          // xscreensaver's preview: the hack's command with the pane's window added.
                          Case{{"--root", "--window-id", "0x2a00007"}, Presentation::WindowId, 0x2a00007},
                          Case{{"-root", "-window-id", "0x2a00007"}, Presentation::WindowId, 0x2a00007},
                          Case{{"--window-id", "9", "--root"}, Presentation::WindowId, 9}}) {
        // A fresh error string for each case keeps a message from an earlier case out of this
        // one's failure output.
        std::string error;
        auto options = parse(c.args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->presentation, c.presentation) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(options->windowId, c.windowId);
    }
}

// Each list must give no options and a non-empty message. Zero, a negative number, a bare 0x and a
// missing value are no ids, and 0x1ffffffff needs 33 bits where an X window id fits in 32.
// --window excludes both other modes, unlike --root, which may stand beside an id.
TEST(HostOptionsPresentation, RefusesBadWindowIdsAndMixedModes) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--window-id", "0"},
                                          {"--window-id", "window"},
                                          {"--window-id", "-5"},
                                          {"--window-id", "0x"},
                                          {"--window-id"},
                                          {"--window-id", "0x1ffffffff"},
                                          {"--window", "--root"},
                                          {"--window", "--window-id", "7"}}) {
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostOptionsPresentation, TakesXScreenSaversWindowOnlyWhenNoOtherModeIsGiven) {
    struct Case {
        std::vector<std::string> args;
        const char* variable;
        Presentation presentation;
        unsigned long windowId;
    };
    // An empty variable counts the same as an unset one. With --root the mode stays Root but the
    // id is still taken over (4194305 is 0x400001), while --window and an explicit id leave the
    // variable without effect.
    for (const Case& c :
         {Case{{}, "0x400001", Presentation::WindowId, 0x400001}, Case{{}, "", Presentation::Headless, 0},
          Case{{}, nullptr, Presentation::Headless, 0},
          Case{{"--root"}, "4194305", Presentation::Root, 4194305},
          Case{{"--window"}, "0x400001", Presentation::Window, 0},
          Case{{"--window-id", "9"}, "0x400001", Presentation::WindowId, 9}}) {
        std::string error;
        auto options = parse(c.args, error);
        ASSERT_TRUE(options) << error;
        ASSERT_TRUE(options->adoptScreenSaverWindow(c.variable, error)) << error;
        EXPECT_EQ(options->presentation, c.presentation) << (c.variable ? c.variable : "unset");
        EXPECT_EQ(options->windowId, c.windowId);
    }
    // A value that is not a number fails even though no mode was given, and the message has to
    // name the variable, since the user typed no such argument.
    std::string error;
    auto options = parse({}, error);
    EXPECT_FALSE(options->adoptScreenSaverWindow("garbage", error));
    EXPECT_NE(error.find("XSCREENSAVER_WINDOW"), std::string::npos);
}

// The flag tells a size the user asked for from a default one, which the width alone could not
// show.
TEST(HostOptionsPresentation, KnowsWhetherTheFrameWasGiven) {
    std::string error;
    EXPECT_FALSE(parse({"--window"}, error)->frameGiven);
    auto sized = parse({"--window", "--frame", "800x600"}, error);
    EXPECT_TRUE(sized->frameGiven);
    EXPECT_EQ(sized->width, 800);
}

}  // namespace

namespace {

TEST(HostOptionsAppearance, TakesLightOrDarkAndElseTheDesktopsPreference) {
    std::string error;
    // No argument leaves the field empty rather than choosing light, so the caller can still ask
    // the desktop. The values are case-sensitive: "Dark" is refused.
    EXPECT_FALSE(parse({}, error)->appearance);
    EXPECT_EQ("dark", parse({"--appearance", "dark"}, error)->appearance);
    EXPECT_EQ("light", parse({"--appearance", "light"}, error)->appearance);
    EXPECT_FALSE(parse({"--appearance", "Dark"}, error));
    EXPECT_EQ("--appearance takes light or dark", error);
    EXPECT_FALSE(parse({"--appearance"}, error));

    EXPECT_EQ("NSAppearanceNameDarkAqua", DesktopAppearance::appearanceName(std::string("dark")));
    EXPECT_EQ("NSAppearanceNameAqua", DesktopAppearance::appearanceName(std::string("light")));
    EXPECT_EQ(true, DesktopAppearance::darkFromGtkTheme("Adwaita:dark"));
    EXPECT_EQ(false, DesktopAppearance::darkFromGtkTheme("Adwaita:light"));
    // Three answers are possible: dark, light and unknown. A theme name without a suffix, or no
    // name, is unknown and must not be read as light.
    EXPECT_EQ(std::nullopt, DesktopAppearance::darkFromGtkTheme("Adwaita"));
    EXPECT_EQ(std::nullopt, DesktopAppearance::darkFromGtkTheme(nullptr));
    // The setting arrives in its printed form, with single quotes and perhaps a newline. 'default'
    // counts as light, but text that is no such value, like an error message, stays unknown.
    EXPECT_EQ(true, DesktopAppearance::darkFromColorScheme("'prefer-dark'\n"));
    EXPECT_EQ(false, DesktopAppearance::darkFromColorScheme("'default'\n"));
    EXPECT_EQ(false, DesktopAppearance::darkFromColorScheme("'prefer-light'"));
    EXPECT_EQ(std::nullopt, DesktopAppearance::darkFromColorScheme("No such schema"));
}

}  // namespace

namespace {

TEST(HostOptionsPlayer, NamesTheDesktopPlayerToFollow) {
    std::string error;
    EXPECT_FALSE(parse({}, error)->player);
    EXPECT_EQ("vlc", parse({"--player", "vlc"}, error)->player);
    // An empty name is refused like a missing one, so a player field that is set holds a non-empty
    // name.
    EXPECT_FALSE(parse({"--player", ""}, error));
    EXPECT_EQ("--player takes a player's name, e.g. vlc", error);
    EXPECT_FALSE(parse({"--player"}, error));
}

}  // namespace
