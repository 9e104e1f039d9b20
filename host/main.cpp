// orvex-saver: the screen-saver host. Loads the plug-in bundle, makes its principal view, puts it in a
// window on a screen, runs the main run loop, and reports the last frame and the composition's inputs.
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "DesktopAppearance.h"
#include "HeadlessScreenCapture.h"
#include "HostOptions.h"
#include "InputDump.h"
#include "PluginLoader.h"
#include "TerminalSheet.h"
#include "X11AlertPresenter.h"
#include "X11DisplayRegistry.h"
#include "X11Presentation.h"
#include "X11ScreenCapture.h"
#include "appkit/NSAlert.h"
#include "appkit/NSAppearance.h"
#include "appkit/NSImage.h"
#include "appkit/NSScreen.h"
#include "appkit/NSWindow.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "scripting/MPRISPlayer.h"
#include "scripting/PlayerProperties.h"
#include "scripting/ScriptedPlayer.h"

namespace {

// The signals that end a run: SIGINT, SIGTERM, and SIGHUP (the terminal closing under --configure),
// each ending it as SIGTERM does, through the run loop, so the reports and settings are still written.
sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Blocked before any thread starts (the bus's, GLib's, the workers'): a thread inherits the mask it is
// made with, and a signal that finds one thread not blocking it ends the whole process there.
void blockTerminationSignals() {
    const sigset_t signals = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int watchTerminationSignals(foundation::NSRunLoop& loop) {
    const sigset_t signals = terminationSignals();
    int fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd >= 0) {
        loop.addSource(fd, [fd, &loop] {
            signalfd_siginfo info;
            while (read(fd, &info, sizeof info) > 0) {
            }
            loop.stop();
        });
    }
    return fd;
}

std::shared_ptr<appkit::NSScreen> makeScreen(const HostOptions& options) {
    foundation::Value::Dictionary description{
        {"NSDeviceSize",
         foundation::Value::Dictionary{{"width", options.width}, {"height", options.height}}}};
    if (options.screenNumber != 0) description["NSScreenNumber"] = foundation::Value(options.screenNumber);
    return std::make_shared<appkit::NSScreen>(appkit::NSMakeRect(0, 0, options.width, options.height),
                                              foundation::Value(description));
}

X11Presentation::Request presentationRequest(const HostOptions& options) {
    X11Presentation::Request request;
    switch (options.presentation) {
        case HostOptions::Presentation::Window:
            request.target = X11Presentation::Target::OwnWindows;
            if (options.frameGiven) {
                request.size =
                    std::make_pair(static_cast<int>(options.width), static_cast<int>(options.height));
            }
            break;
        case HostOptions::Presentation::WindowId:
            request.target = X11Presentation::Target::Window;
            break;
        case HostOptions::Presentation::Root:
            // Inside xscreensaver the root to draw on is its window.
            request.target =
                options.windowId ? X11Presentation::Target::Window : X11Presentation::Target::Root;
            break;
        case HostOptions::Presentation::Headless:
            break;
    }
    request.window = options.windowId;
    return request;
}

// Screen N's report goes beside the first one's: frame.png, frame-2.png...
std::string reportPath(const std::string& path, std::size_t index) {
    if (index == 0) return path;
    const auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) {
        dot = path.size();
    }
    return path.substr(0, dot) + "-" + std::to_string(index + 1) + path.substr(dot);
}

// A report file can be written where the options say: checked at start, so a run is not spent on
// reports that cannot be kept. Only a plain file (or none yet) is taken; a file made for the check goes.
bool canWriteReport(const std::string& path, const char* what, std::string& error) {
    struct stat status;
    const bool existed = ::stat(path.c_str(), &status) == 0;
    if (existed && !S_ISREG(status.st_mode)) {
        error = std::string("cannot write the ") + what + " " + path + ": not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = std::string("cannot write the ") + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}

struct HostedView {
    std::shared_ptr<appkit::NSWindow> window;
    std::shared_ptr<screensaver::ScreenSaverView> view;
};

bool writeSnapshot(const std::shared_ptr<appkit::NSWindow>& window, const std::string& path) {
    window->display();
    auto image = window->snapshot();
    auto png = image ? image->PNGRepresentation() : std::nullopt;
    return png && InputDump::write(path, std::string(png->begin(), png->end()));
}

foundation::Value screenNumber(const appkit::NSWindow& window) {
    return window.screen() ? window.screen()->deviceDescription()["NSScreenNumber"] : foundation::Value();
}

// Stops the views and writes the reports; the exit status.
int finish(const HostOptions& options, const std::vector<HostedView>& hosted, bool onScreens) {
    for (const auto& h : hosted) h.view->stopAnimation();
    int status = 0;
    for (std::size_t i = 0; i < hosted.size(); ++i) {
        const auto& [window, view] = hosted[i];
        if (options.snapshotPath && !writeSnapshot(window, reportPath(*options.snapshotPath, i))) {
            std::cerr << "orvex-saver: cannot write the snapshot " << reportPath(*options.snapshotPath, i)
                      << "\n";
            status = 1;
        }
        if (options.dumpInputsPath &&
            !InputDump::write(reportPath(*options.dumpInputsPath, i),
                              InputDump::json(InputDump::findCompositionView(view),
                                              onScreens ? screenNumber(*window) : foundation::Value()))) {
            std::cerr << "orvex-saver: cannot write the inputs " << reportPath(*options.dumpInputsPath, i)
                      << "\n";
            status = 1;
        }
    }
    std::fflush(nullptr);
    return status;
}

// The plug-in's defaults domain, named by its bundle's identifier; nothing without one.
std::shared_ptr<foundation::NSUserDefaults> pluginSettings(const std::string& bundlePath) {
    auto bundle = foundation::NSBundle::bundleWithPath(bundlePath);
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    return identifier ? screensaver::ScreenSaverDefaults::defaultsForModuleWithName(*identifier) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    blockTerminationSignals();
    std::string error;
    auto options = HostOptions::parse(argc, argv, ORVEX_DEFAULT_BUNDLE, error);
    if (options && !options->help &&
        !options->adoptScreenSaverWindow(std::getenv("XSCREENSAVER_WINDOW"), error)) {
        options.reset();
    }
    if (!options) {
        std::cerr << "orvex-saver: " << error << "\n" << HostOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    if ((options->snapshotPath && !canWriteReport(*options->snapshotPath, "snapshot", error)) ||
        (options->dumpInputsPath && !canWriteReport(*options->dumpInputsPath, "inputs", error))) {
        std::cerr << "orvex-saver: " << error << "\n";
        return 2;
    }
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(options->systemVersion);
    appkit::NSAppearance::setSystemAppearanceName(DesktopAppearance::appearanceName(options->appearance));
    // The music player's stand-in, when ORVEX_SCRIPTED_PLAYER names its description; kept for the run.
    auto scriptedPlayer = scripting::ScriptedPlayer::installFromEnvironment();
    // Otherwise, before 10.14, the desktop's own players on the session bus.
    std::shared_ptr<scripting::MPRISPlayer> desktopPlayer;
    const char* scriptedPlayerFile = std::getenv("ORVEX_SCRIPTED_PLAYER");
    if ((!scriptedPlayerFile || !*scriptedPlayerFile) &&
        !foundation::NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 14, 0})) {
        desktopPlayer =
            scripting::MPRISPlayer::install(scripting::musicPlayerBundleIdentifier(), options->player);
    }
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    int signalFd = watchTerminationSignals(loop);
    // A player already playing when the saver starts is there for its first look, as on a desktop
    // where the player runs before the screen saver: the loop turns (the bus is never waited on)
    // until the players on the bus have been read, for a moment at most.
    if (desktopPlayer) loop.waitUntil([&] { return desktopPlayer->hasScannedBus(); }, 2.0);

    // Where the views go: the X server's screens, or the one screen of the command line.
    std::unique_ptr<X11Presentation> presentation;
    std::vector<X11Presentation::Place> places;
    if (options->presentation != HostOptions::Presentation::Headless) {
        presentation = X11Presentation::open(presentationRequest(*options), error);
        if (!presentation) {
            std::cerr << "orvex-saver: " << error << "\n";
            return 1;
        }
        appkit::NSScreen::setScreens(presentation->screens());
        places = presentation->places();
    } else {
        auto screen = makeScreen(*options);
        appkit::NSScreen::setScreens({screen});
        X11DisplayRegistry::publishHeadless(options->screenNumber);
        places.push_back({screen, appkit::NSMakeRect(0, 0, options->width, options->height)});
    }

    // One view per screen, each in its own window; they share the plug-in's settings.
    std::vector<HostedView> hosted;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const appkit::NSRect frame =
            appkit::NSMakeRect(0, 0, places[i].frame.size.width, places[i].frame.size.height);
        auto view = PluginLoader::makePrincipalView(options->bundlePath, frame, false, error);
        if (!view) {
            std::cerr << "orvex-saver: " << error << "\n";
            return 1;
        }
        auto window =
            std::make_shared<appkit::NSWindow>(presentation ? places[i].frame : frame, places[i].screen);
        window->setContentView(view);
        if (presentation) presentation->attach(i, window);
        window->orderFront();
        hosted.push_back({window, view});
    }
    // What the library's screen capture reads: the X server's screens, or the views' last frames.
    if (presentation) {
        std::string captureError;
        coregraphics::CGWindowListSetCaptureService(
            X11ScreenCapture::open(presentationRequest(*options).display, captureError));
    } else {
        coregraphics::CGWindowListSetCaptureService(HeadlessScreenCapture::service([&hosted] {
            std::vector<std::shared_ptr<appkit::NSWindow>> windows;
            for (const auto& h : hosted) windows.push_back(h.window);
            return windows;
        }));
    }
    for (const auto& h : hosted) h.view->startAnimation();
    // In window mode alerts come up as windows of their own; headless, nothing shows them and they
    // answer at once.
    std::shared_ptr<X11AlertPresenter> alertPresenter;
    if (options->presentation == HostOptions::Presentation::Window &&
        (alertPresenter = X11AlertPresenter::open("", presentation->windowAt(0), error))) {
        appkit::NSAlert::setPresenter(alertPresenter);
    }
    if (presentation) {
        presentation->start(loop, [&loop] { loop.stop(); });
        // The reports still go out; the run ends in failure (status 1) all the same.
        X11Connection::setConnectionLostHandler([&] { finish(*options, hosted, true); });
    }

    // The options of the first screen's view, on the terminal, for as long as the sheet is shown.
    std::shared_ptr<TerminalSheet> sheet;
    if (options->configure && !hosted.empty() &&
        !(sheet = TerminalSheet::present(hosted.front().view, hosted.front().window, loop,
                                         pluginSettings(options->bundlePath), error))) {
        std::cerr << "orvex-saver: " << error << "\n";
        return 1;
    }
    loop.run(sheet ? -1 : options->runFor);
    sheet.reset();

    const int status = finish(*options, hosted, presentation != nullptr);
    // Done with the views: they let go of their timers and delayed work, and replies still in flight
    // find nothing to hand back.
    for (const auto& h : hosted) h.view->tearDown();
    if (signalFd >= 0) close(signalFd);
    // Loader and worker threads may still be ending their last replies: leave without waiting for them,
    // once the settings the plug-in changed are on disk.
    foundation::NSUserDefaults::writePendingChanges();
    _exit(status);
}
