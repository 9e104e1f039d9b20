#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"

namespace {

using orvex::test::ChildProcess;

nlohmann::json readJSON(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

std::map<std::string, std::string> isolatedEnvironment(const orvex::test::TemporaryHome& home) {
    // A closed port for the companion, so the run never reaches a real one.
    return {{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.configDir()}, {"ORVEX_COMPANION_PORT", "9"}};
}

TEST(HostRun, ShowsTheBuiltInCompositionOnEmptySettingsAndWritesItsReports) {
    orvex::test::TemporaryHome home;
    const std::string dump = home.path() + "/inputs.json", snapshot = home.path() + "/frame.png";
    ChildProcess host(ORVEX_HOST_BINARY,
                      {"--run-for", "2", "--frame", "320x200", "--dump-inputs", dump, "--snapshot", snapshot},
                      isolatedEnvironment(home));
    ASSERT_TRUE(host.started());
    ASSERT_EQ(host.wait(30), 0) << host.output();
    auto json = readJSON(dump);
    ASSERT_TRUE(json.is_object()) << host.output();
    EXPECT_EQ(std::filesystem::path(json["composition"].get<std::string>()).filename(),
              "Vistrel Feed Chronicle.qtz");
    EXPECT_TRUE(json["inputs"].contains("Name"));
    EXPECT_GT(std::filesystem::file_size(snapshot), 100u);
}

TEST(HostRun, WritesTheDumpWhenStoppedBySignal) {
    orvex::test::TemporaryHome home;
    const std::string dump = home.path() + "/inputs.json";
    ChildProcess host(ORVEX_HOST_BINARY, {"--dump-inputs", dump}, isolatedEnvironment(home));
    ASSERT_TRUE(host.started());
    host.signal(SIGTERM);
    ASSERT_EQ(host.wait(30), 0) << host.output();
    EXPECT_TRUE(readJSON(dump).is_object());
}

TEST(HostRun, RefusesBadArguments) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--frame", "wide"},
                                          {"--system-version", "x"},
                                          {"--run-for"},
                                          {"--bogus"}}) {
        ChildProcess host(ORVEX_HOST_BINARY, args);
        EXPECT_EQ(host.wait(10), 2) << args[0];
    }
}

TEST(HostRun, RefusesReportsItCannotWriteBeforeItRuns) {
    orvex::test::TemporaryHome home;
    // No --run-for: a host that did not refuse at start would run until killed.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--snapshot", home.path() + "/no/such/frame.png"},
          {"--dump-inputs", home.path()},
          {"--dump-inputs", home.path() + "/inputs.json", "--snapshot", "/proc/frame.png"}}) {
        ChildProcess host(ORVEX_HOST_BINARY, args, isolatedEnvironment(home));
        EXPECT_EQ(host.wait(10), 2) << args.back();
        EXPECT_NE(host.output().find("cannot write the"), std::string::npos) << host.output();
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/inputs.json"));
}

}  // namespace
