// orvex-saver: the screen-saver host. Loads the plug-in bundle, makes its principal view, puts it in a
// window on a screen, runs the main run loop, and reports the last frame and the composition's inputs.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "HostOptions.h"
#include "InputDump.h"
#include "PluginLoader.h"
#include "appkit/NSImage.h"
#include "appkit/NSScreen.h"
#include "appkit/NSWindow.h"
#include "foundation/NSRunLoop.h"
#include "scripting/ScriptedPlayer.h"

namespace {

// SIGINT and SIGTERM end the run through the run loop, so the reports are still written.
int watchTerminationSignals(foundation::NSRunLoop& loop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
        {"NSDeviceSize", foundation::Value::Dictionary{{"width", options.width}, {"height", options.height}}}};
    if (options.screenNumber != 0) description["NSScreenNumber"] = foundation::Value(options.screenNumber);
    auto screen = std::make_shared<appkit::NSScreen>(appkit::NSMakeRect(0, 0, options.width, options.height),
                                                     foundation::Value(description));
    appkit::NSScreen::setScreens({screen});
    return screen;
}

bool writeSnapshot(const std::shared_ptr<appkit::NSWindow>& window, const std::string& path) {
    window->display();
    auto image = window->snapshot();
    auto png = image ? image->PNGRepresentation() : std::nullopt;
    return png && InputDump::write(path, std::string(png->begin(), png->end()));
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = HostOptions::parse(argc, argv, ORVEX_DEFAULT_BUNDLE, error);
    if (!options) {
        std::cerr << "orvex-saver: " << error << "\n" << HostOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion(options->systemVersion);
    // The music player's stand-in, when ORVEX_SCRIPTED_PLAYER names its description; kept for the run.
    auto scriptedPlayer = scripting::ScriptedPlayer::installFromEnvironment();
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    int signalFd = watchTerminationSignals(loop);

    const appkit::NSRect frame = appkit::NSMakeRect(0, 0, options->width, options->height);
    auto view = PluginLoader::makePrincipalView(options->bundlePath, frame, false, error);
    if (!view) {
        std::cerr << "orvex-saver: " << error << "\n";
        return 1;
    }
    auto window = std::make_shared<appkit::NSWindow>(frame, makeScreen(*options));
    window->setContentView(view);
    window->orderFront();
    view->startAnimation();

    loop.run(options->runFor);

    view->stopAnimation();
    int status = 0;
    if (options->snapshotPath && !writeSnapshot(window, *options->snapshotPath)) {
        std::cerr << "orvex-saver: cannot write the snapshot " << *options->snapshotPath << "\n";
        status = 1;
    }
    if (options->dumpInputsPath &&
        !InputDump::write(*options->dumpInputsPath, InputDump::json(InputDump::findCompositionView(view)))) {
        std::cerr << "orvex-saver: cannot write the inputs " << *options->dumpInputsPath << "\n";
        status = 1;
    }
    if (signalFd >= 0) close(signalFd);
    // The plug-in keeps timers and delayed work for the life of the process: leave without tearing down.
    std::fflush(nullptr);
    _exit(status);
}
