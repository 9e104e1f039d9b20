#pragma once

#include <optional>
#include <string>

#include "foundation/NSProcessInfo.h"

// The host's command line.
struct HostOptions {
    // Where the views are seen: nowhere (frames kept in memory only), or on the X server's screens.
    enum class Presentation {
        Headless,
        Window,    // --window: a window of the host's own per screen
        WindowId,  // --window-id ID, or $XSCREENSAVER_WINDOW: another program's window
        Root,      // --root: the root window (xscreensaver's window when it gives one)
    };

    std::string bundlePath;
    double width = 1280, height = 720;
    bool frameGiven = false;
    Presentation presentation = Presentation::Headless;
    unsigned long windowId = 0;  // WindowId, and Root inside xscreensaver
    unsigned screenNumber = 1;   // 0: the screen has no display number
    foundation::NSOperatingSystemVersion systemVersion{14, 0, 0};
    double runFor = -1;  // seconds; negative: until SIGINT/SIGTERM
    std::optional<std::string> snapshotPath;
    std::optional<std::string> dumpInputsPath;
    bool help = false;
    bool configure = false;  // show the configure sheet on the terminal instead of running
    // --appearance light|dark: the interface's look; none: the desktop's colour-scheme preference.
    std::optional<std::string> appearance;
    // --player NAME: before 10.14, the desktop's MPRIS player to follow (as playerctl's --player);
    // none: the first playing, else the first on the bus.
    std::optional<std::string> player;

    // Parses argv; on a bad argument returns nothing and sets `error`.
    static std::optional<HostOptions> parse(int argc, char** argv, const std::string& defaultBundle,
                                            std::string& error);
    // xscreensaver names the window its hacks draw into in $XSCREENSAVER_WINDOW: it is used when no
    // other presentation was asked for, and as the root with --root. Empty or unset: nothing changes.
    bool adoptScreenSaverWindow(const char* value, std::string& error);
    static std::string usage();
};
