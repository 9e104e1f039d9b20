/*
 * Runs the host binary as a child process and judges it from outside, by its exit status, its
 * output and the files it leaves. Each run that must succeed gets a temporary home and an
 * environment pointing there, so settings and reports stay inside it. Such a run ends through
 * --run-for or SIGTERM and must exit with 0, while refused arguments must give 2. The reports are
 * read only after wait has returned, when the host can no longer be writing them.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "foundation/PropertyList.h"
#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"

namespace {

using orvex::test::ChildProcess;

// With exceptions turned off, a missing, empty or cut-off file gives a discarded value instead of
// a throw, so callers test is_object() before they index the result.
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
    // file_size throws when the snapshot does not exist, which gtest also reports as a failure;
    // the size bound catches a file that was created but left empty.
    EXPECT_GT(std::filesystem::file_size(snapshot), 100u);
}

TEST(HostRun, WritesTheDumpWhenStoppedBySignal) {
    orvex::test::TemporaryHome home;
    const std::string dump = home.path() + "/inputs.json";
    ChildProcess host(ORVEX_HOST_BINARY, {"--dump-inputs", dump}, isolatedEnvironment(home));
    ASSERT_TRUE(host.started());
    // Sent as soon as the child has started, with no wait for a first frame, so a signal that
    // lands during start-up must also lead to exit 0 and a complete dump.
    host.signal(SIGTERM);
    ASSERT_EQ(host.wait(30), 0) << host.output();
    EXPECT_TRUE(readJSON(dump).is_object());
}

// The random choice is stored without synchronize; it must still be what the next run reads, whether
// the run ends by its time or by SIGTERM.
TEST(HostRun, TheRandomChoiceOfARunIsStoredForTheNext) {
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "--run-for");
        orvex::test::TemporaryHome home;
        std::vector<foundation::Value> files;
        // Both files are copies of one fixture, so only the path tells which of them the run
        // chose.
        for (const char* name : {"/A.qtz", "/B.qtz"}) {
            std::filesystem::copy_file(ORVEX_FIXTURES_DIR "/compositions/Small.qtz", home.path() + name);
            files.emplace_back(home.path() + name);
        }
        const std::string settings = home.configDir() + "/orvex/org.orvex.saver.plist";
        std::filesystem::create_directories(home.configDir() + "/orvex");
        // "Active File Path" is left out on purpose: a value found under it afterwards can only
        // have been stored by the run.
        auto tree =
            foundation::PropertyList::fromValue(foundation::Value(foundation::Value::Dictionary{
                                                    {"Use Random Screen Saver", foundation::Value(true)},
                                                    {"Files Paths", foundation::Value(files)}}),
                                                nullptr);
        // The temporary stream closes at the end of this statement, so the settings are complete
        // on disk before the host starts.
        std::ofstream(settings) << *tree->xml(nullptr);

        const std::string dump = home.path() + "/inputs.json";
        std::vector<std::string> args{"--dump-inputs", dump};
        if (!bySignal) args.insert(args.end(), {"--run-for", "1"});
        ChildProcess host(ORVEX_HOST_BINARY, args, isolatedEnvironment(home));
        ASSERT_TRUE(host.started());
        if (bySignal) host.signal(SIGTERM);
        ASSERT_EQ(host.wait(30), 0) << host.output();
        auto json = readJSON(dump);
        ASSERT_TRUE(json.is_object()) << host.output();
        std::string reason;
        std::ifstream in(settings);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        auto stored = foundation::PropertyList::parse(bytes, &reason);
        ASSERT_TRUE(stored) << reason;
        // Either file may be chosen; what counts is that the stored path is the one the dump
        // reports as shown.
        EXPECT_EQ(stored->toValue()["Active File Path"],
                  foundation::Value(json["composition"].get<std::string>()));
    }
}

TEST(HostRun, RefusesBadArguments) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--frame", "wide"},
                                          {"--system-version", "x"},
                                          {"--run-for"},
                                          {"--bogus"}}) {
        ChildProcess host(ORVEX_HOST_BINARY, args);
        EXPECT_EQ(host.wait(30), 2) << args[0];
    }
}

// Covers a missing directory, a path that is itself a directory, and a good dump path paired with
// a snapshot that cannot be created.
TEST(HostRun, RefusesReportsItCannotWriteBeforeItRuns) {
    orvex::test::TemporaryHome home;
    // No --run-for: a host that did not refuse at start would run until killed.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--snapshot", home.path() + "/no/such/frame.png"},
          {"--dump-inputs", home.path()},
          {"--dump-inputs", home.path() + "/inputs.json", "--snapshot", "/proc/frame.png"}}) {
        ChildProcess host(ORVEX_HOST_BINARY, args, isolatedEnvironment(home));
        EXPECT_EQ(host.wait(30), 2) << args.back();
        EXPECT_NE(host.output().find("cannot write the"), std::string::npos) << host.output();
    }
    // The third case names this writable path, so the refusal must not leave a dump behind.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/inputs.json"));
}

}  // namespace
