/*
 * Turns the command line into options and merges in a window id handed over by the environment.
 * The parser walks the arguments once and gives up at the first bad one with the error text set,
 * so a caller never sees half-filled options. Small strict parsers handle numbers, frame sizes and
 * window ids. The environment's id is applied to options that are already parsed, because its
 * effect depends on the presentation they chose.
 */
#include "HostOptions.h"

#include <charconv>
#include <cmath>

namespace {

// The whole text must be a number: "12px" stops before the end and fails, and so does an empty
// text. The isfinite test is needed because from_chars accepts "inf" and "nan". The output may
// have been written even when the result is false.
bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Splits at the first x, so "1920x1080" gives 1920 and 1080, while "1920x" fails on its empty
// second half. Both sides must lie between 1 and 16384; fractions such as "800.5x600" pass.
bool parseFrame(const std::string& text, double& w, double& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    return parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) && w >= 1 && h >= 1 &&
           w <= 16384 && h <= 16384;
}

// X window ids, decimal or 0x hexadecimal, as xscreensaver passes them.
bool parseWindowId(const std::string& text, unsigned long& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // The prefix counts only when something follows it. "0x2a00007" is read from its third
    // character as hexadecimal and gives 44040199; a bare "0x" is read as decimal, stops at the x
    // and fails.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(begin, end, out, hex ? 16 : 10);
    // Zero is X's value for no window, and X ids have at most 32 bits, though unsigned long can
    // hold more.
    return ec == std::errc() && p == end && out != 0 && out <= 0xFFFFFFFFul;
}

}  // namespace

std::string HostOptions::usage() {
    return "usage: orvex-saver [--bundle DIR] [--frame WxH] [--screen-number N] [--system-version X.Y.Z]\n"
           "                   [--run-for SECONDS] [--snapshot FILE.png] [--dump-inputs FILE.json]\n"
           "                   [--window | --window-id ID | --root] [--configure] [--appearance light|dark]\n"
           "                   [--player NAME]\n"
           "Runs the screen saver plug-in in the bundle (default: the one built beside the host) until the\n"
           "time is up or SIGINT/SIGTERM, then writes the last frame and the composition's inputs.\n"
           "Without --window, --window-id or --root (or $XSCREENSAVER_WINDOW) nothing is shown: the frames\n"
           "stay in memory. --window shows one window per screen of $DISPLAY (full screen unless --frame\n"
           "is given); --window-id draws into an existing window; --root onto the root window. With more\n"
           "than one screen, screen N's snapshot and inputs go to FILE-N.png and FILE-N.json.\n"
           "--configure shows the screen saver's options on the terminal until OK or Cancel.\n"
           "--appearance chooses the light or dark look (default: the desktop's colour-scheme preference,\n"
           "else light; before --system-version 10.14 always light).\n"
           "Before --system-version 10.14 the track comes from the desktop's music player (MPRIS on the\n"
           "session bus); --player NAME picks one (vlc, spotify...), else the first playing is followed.\n";
}

bool HostOptions::adoptScreenSaverWindow(const char* value, std::string& error) {
    // An explicit --window or --window-id beats the variable, which is then not even parsed: a
    // malformed value is an error only for the headless and root presentations.
    if (!value || !*value || presentation == Presentation::Window || presentation == Presentation::WindowId) {
        return true;
    }
    // Parsing into a local leaves windowId untouched when the value is refused.
    unsigned long id = 0;
    if (!parseWindowId(value, id)) {
        error = std::string("XSCREENSAVER_WINDOW holds no window id: ") + value;
        return false;
    }
    windowId = id;
    // Root stays Root and merely gains the id of the window to use as the root; only the headless
    // default changes its presentation.
    if (presentation == Presentation::Headless) presentation = Presentation::WindowId;
    return true;
}

std::optional<HostOptions> HostOptions::parse(int argc, char** argv, const std::string& defaultBundle,
                                              std::string& error) {
    HostOptions options;
    options.bundlePath = defaultBundle;
    // Records the chosen presentation whatever the order of the options. "--root --window-id 5"
    // and the reverse both end as WindowId, and repeating an option is harmless, but --window
    // together with either of the others is an error.
    auto present = [&](Presentation mode, const std::string& arg) {
        // xscreensaver's preview adds a window id to the hack's own command (--root): as its hacks
        // do, the window id wins.
        const auto rootAndWindowId = [](Presentation a, Presentation b) {
            return (a == Presentation::Root && b == Presentation::WindowId) ||
                   (a == Presentation::WindowId && b == Presentation::Root);
        };
        if (rootAndWindowId(options.presentation, mode)) {
            options.presentation = Presentation::WindowId;
            return true;
        }
        // Headless is the initial value and has no option of its own, so here it means that
        // nothing has been chosen yet.
        if (options.presentation != Presentation::Headless && options.presentation != mode) {
            error = arg + ": --window, --window-id and --root exclude one another";
            return false;
        }
        options.presentation = mode;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // xscreensaver's own spelling of the hack options, with one dash.
        if (arg == "-window-id" || arg == "-root") arg = "-" + arg;
        // Takes the next argument by advancing the loop's own index, so the loop does not see it
        // as an option. It is taken whatever it looks like: "--player --root" names a player
        // "--root".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad argument later on the line still makes the
            // whole parse fail.
            options.help = true;
        } else if (arg == "--configure") {
            options.configure = true;
        } else if (arg == "--appearance") {
            if (!value(v)) return std::nullopt;
            if (v != "light" && v != "dark") {
                error = "--appearance takes light or dark";
                return std::nullopt;
            }
            options.appearance = v;
        } else if (arg == "--player") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--player takes a player's name, e.g. vlc";
                return std::nullopt;
            }
            options.player = v;
        } else if (arg == "--bundle") {
            if (!value(options.bundlePath)) return std::nullopt;
        } else if (arg == "--frame") {
            if (!value(v)) return std::nullopt;
            if (!parseFrame(v, options.width, options.height)) {
                error = "--frame takes WIDTHxHEIGHT, e.g. 1920x1080";
                return std::nullopt;
            }
            options.frameGiven = true;
        } else if (arg == "--screen-number") {
            if (!value(v)) return std::nullopt;
            double n;
            // The number is read as a double, so "2.0" and "1e3" are accepted and 2.5 is refused
            // by the floor comparison. The range test must precede the cast below, since
            // converting a double that does not fit into unsigned is undefined.
            if (!parseNumber(v, n) || n < 0 || n > 4294967295.0 || n != std::floor(n)) {
                error = "--screen-number takes a whole number from 0 to 4294967295";
                return std::nullopt;
            }
            options.screenNumber = static_cast<unsigned>(n);
        } else if (arg == "--system-version") {
            if (!value(v)) return std::nullopt;
            auto version = foundation::NSProcessInfo::parseVersion(v);
            if (!version) {
                error = "--system-version takes X.Y.Z, e.g. 10.13.6";
                return std::nullopt;
            }
            options.systemVersion = *version;
        } else if (arg == "--run-for") {
            if (!value(v)) return std::nullopt;
            // A negative runFor is the internal sign for no time limit, so it cannot be given
            // here; zero can.
            if (!parseNumber(v, options.runFor) || options.runFor < 0) {
                error = "--run-for takes a number of seconds";
                return std::nullopt;
            }
        } else if (arg == "--snapshot") {
            if (!value(v)) return std::nullopt;
            options.snapshotPath = v;
        } else if (arg == "--dump-inputs") {
            if (!value(v)) return std::nullopt;
            options.dumpInputsPath = v;
        } else if (arg == "--window") {
            if (!present(Presentation::Window, arg)) return std::nullopt;
        } else if (arg == "--window-id") {
            if (!value(v)) return std::nullopt;
            // The id is parsed before the presentation is recorded. If the option is repeated, the
            // last id stays.
            if (!parseWindowId(v, options.windowId)) {
                error = "--window-id takes an X window id, e.g. 0x2a00007";
                return std::nullopt;
            }
            if (!present(Presentation::WindowId, arg)) return std::nullopt;
        } else if (arg == "--root") {
            if (!present(Presentation::Root, arg)) return std::nullopt;
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    return options;
}
