// Feeds bytes to the defaults reader as a domain's file, then stores a value and synchronises: no
// input may crash, and whatever synchronize reports written must read back.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/SystemLog.h"
#include "screensaver/ScreenSaverDefaults.h"

namespace {

// A private configuration folder for the run, removed at exit; leaked so it outlives the handler.
const std::string& configFolder() {
    static const std::string* folder = [] {
        char pattern[] = "/tmp/orvex-fuzz-defaults-XXXXXX";
        auto made = new std::string(mkdtemp(pattern) ? pattern : "/tmp/orvex-fuzz-defaults");
        setenv("XDG_CONFIG_HOME", made->c_str(), 1);
        foundation::SystemLog::setSink([](const std::string&) {});
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(configFolder(), ec);
        });
        return made;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = configFolder() + "/orvex";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    std::ofstream(folder + "/fuzz.domain.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    foundation::NSUserDefaults::resetForTesting();
    auto defaults = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("fuzz.domain");
    (void)defaults->objectForKey("Files Paths").description();
    (void)defaults->boolForKey("Use Random Screen Saver");
    (void)defaults->stringForKey("Active File Path");
    defaults->setObject(foundation::Value("/fuzz/Clock.qtz"), "Active File Path");
    bool written = defaults->synchronize();

    foundation::NSUserDefaults::resetForTesting();
    if (written && defaults->stringForKey("Active File Path") != "/fuzz/Clock.qtz") __builtin_trap();
    if (written && std::filesystem::exists(folder + "/fuzz.domain.plist.corrupt.1")) __builtin_trap();
    foundation::NSUserDefaults::resetForTesting();
    // The writes the changes scheduled on the run loop, which never runs here.
    foundation::NSRunLoop::mainRunLoop().reset();
    return 0;
}
