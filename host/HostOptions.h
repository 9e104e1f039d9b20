#pragma once

#include <optional>
#include <string>

#include "foundation/NSProcessInfo.h"

// The host's command line.
struct HostOptions {
    std::string bundlePath;
    double width = 1280, height = 720;
    unsigned screenNumber = 1;  // 0: the screen has no display number
    foundation::NSOperatingSystemVersion systemVersion{14, 0, 0};
    double runFor = -1;  // seconds; negative: until SIGINT/SIGTERM
    std::optional<std::string> snapshotPath;
    std::optional<std::string> dumpInputsPath;
    bool help = false;

    // Parses argv; on a bad argument returns nothing and sets `error`.
    static std::optional<HostOptions> parse(int argc, char** argv, const std::string& defaultBundle, std::string& error);
    static std::string usage();
};
