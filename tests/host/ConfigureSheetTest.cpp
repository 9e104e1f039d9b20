// `orvex-saver --configure` under a pseudo-terminal: a person adds a composition and confirms.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSUserDefaults.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "support/TemporaryHome.h"

namespace {

using foundation::Value;

// The host runs as a process of its own on a machine that may be busy: waits for its screen end at a
// generous ceiling.
constexpr double kCeiling = 30.0;

// A program running on the far side of a pseudo-terminal, as if a person sat at it.
class PseudoTerminalProcess {
public:
    // Forks a child whose input, output and controlling terminal are the new pseudo-terminal,
    // while the parent keeps the master end for keys and screen text. If the fork fails, pid_ is
    // -1 and started() returns false.
    PseudoTerminalProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment) {
        // A fixed size, so the sheet's layout does not depend on the terminal the tests run in.
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 30;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            // Added to the inherited environment, replacing variables of the same name.
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached when execv fails. _exit leaves without running the test program's exit
            // handlers in the child; 127 is the shell's status for a command that was not found.
            _exit(127);
        }
    }
    ~PseudoTerminalProcess() {
        // status_ is set once wait() has reaped the child. After that the process number may
        // belong to another program and must not be signalled.
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    // Says that the fork worked, not that the program ran: a failed execv shows up later as exit
    // status 127.
    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Repeats after short writes. An error ends it silently, and the caller notices when the
    // expected text does not appear.
    void send(const std::string& keys) {
        std::size_t done = 0;
        while (done < keys.size()) {
            ssize_t n = write(master_, keys.data() + done, keys.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads the screen output until `text` appears after the read position `from`.
    bool waitFor(const std::string& text, double seconds, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Searches all the collected output each time, so a text split over two reads is found,
        // and one that has already arrived returns without reading.
        while (output_.find(text, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // Each read gets just the time that is left, so a steady stream of other output cannot
            // extend the limit.
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    std::optional<int> wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Keeps emptying the terminal while waiting: a child blocked on a full terminal buffer
            // would never exit.
            readSome(50);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A death by signal is reported the way a shell does it: SIGKILL, 9, becomes 137.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
        }
        // An empty result differs from any status, so a comparison with 0 fails; status_ stays
        // empty and the destructor kills the child.
        return std::nullopt;
    }
    const std::string& output() const { return output_; }

private:
    // Timeout, error and the far side closing all give false. Otherwise one call appends at most
    // 4096 bytes.
    bool readSome(int milliseconds) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, milliseconds) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    // Grows only at the end, so a size noted earlier remains a valid mark for searching what came
    // after it.
    std::string output_;
    std::optional<int> status_;
};

// The control the sheet's status line names as focused last.
std::string focusedControl(const std::string& screen) {
    // The output is a history of redraws, not a picture of the screen, so the last match is the
    // current one.
    auto at = screen.rfind("Focus: ");
    if (at == std::string::npos) return "";
    at += 7;
    // The name ends at an escape sequence, a carriage return or an opening bracket: "Focus: OK ("
    // gives "OK" once the trailing space is cut.
    auto end = screen.find_first_of("\x1b\r(", at);
    std::string name = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // For a name that is all spaces the search returns npos, and npos + 1 is 0, so the result is
    // empty.
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Presses Tab until the named control has the focus.
bool tabTo(PseudoTerminalProcess& host, const std::string& name) {
    for (int presses = 0; presses < 20; ++presses) {
        if (focusedControl(host.output()) == name) return true;
        const std::size_t mark = host.output().size();
        host.send("\t");
        if (!host.waitFor("Focus: ", kCeiling, mark)) return false;
        // The whole status line, not a part of it.
        if (!host.waitFor("\x1b[K", kCeiling, host.output().rfind("Focus: "))) return false;
    }
    return false;
}

// A composition to add, and the host showing its options on a terminal of its own.
class ConfigureSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // copy_file does not create directories, so the parent has to exist first.
        std::filesystem::create_directories(std::filesystem::path(composition).parent_path());
        std::filesystem::copy_file(std::string(ORVEX_BUNDLE_DIR) + "/Contents/Resources/Cover Art Still.qtz",
                                   composition);
    }

    void openSheet() {
        host = std::make_unique<PseudoTerminalProcess>(
            ORVEX_HOST_BINARY, std::vector<std::string>{"--configure", "--frame", "320x200"},
            std::map<std::string, std::string>{{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home.configDir()},
                                               {"ORVEX_COMPANION_PORT", "9"},
                                               {"TERM", "xterm"}});
        ASSERT_TRUE(host->started());
        ASSERT_TRUE(host->waitFor("Use Random Screen Saver", kCeiling)) << host->output();
    }

    // Adds the composition through Add… and its path panel; `mark` is where the output of the add begins.
    void addTheComposition(std::size_t& mark) {
        ASSERT_TRUE(tabTo(*host, "Add…")) << focusedControl(host->output());
        mark = host->output().size();
        host->send("\r");
        ASSERT_TRUE(host->waitFor("Path:", kCeiling, mark));
        host->send(composition + "\r");
        ASSERT_TRUE(host->waitFor("Chosen: ", kCeiling, mark));
        mark = host->output().size();
        host->send("\r");
        ASSERT_TRUE(host->waitFor("1 file", kCeiling, mark)) << host->output().substr(mark);
    }

    // Order matters: composition is initialised from home, and host, declared last, is destroyed
    // first, which ends the process while home still exists.
    orvex::test::TemporaryHome home;
    const std::string composition = home.path() + "/Compositions/Clock.qtz";
    std::unique_ptr<PseudoTerminalProcess> host;
};

TEST_F(ConfigureSheet, APersonAddsACompositionOnTheTerminalAndTheSettingsKeepIt) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_TRUE(host->waitFor("Version 1.0 (1)", kCeiling));
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(addTheComposition(mark));

    ASSERT_TRUE(tabTo(*host, "OK")) << focusedControl(host->output());
    host->send("\r");
    ASSERT_EQ(host->wait(kCeiling), 0) << host->output();

    foundation::NSUserDefaults::resetForTesting();
    auto settings = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.saver");
    EXPECT_EQ(settings->objectForKey("Files Paths"), Value(Value::Array{Value(composition)}));
    EXPECT_EQ(settings->objectForKey("Active File Path"), Value(composition));
    EXPECT_EQ(settings->objectForKey("Use Random Screen Saver"), Value(false));
    EXPECT_TRUE(foundation::NSUserDefaults::standardUserDefaults()->objectForKey(composition).bytes());
    foundation::NSUserDefaults::resetForTesting();
}

TEST_F(ConfigureSheet, TheStatusLineSaysWhatTheSheetDidAndThePCDeleteKeyRemoves) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_TRUE(host->waitFor("Backspace/Delete remove", kCeiling));
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(addTheComposition(mark));
    // The add logs a line; the sheet shows what it did instead.
    ASSERT_TRUE(host->waitFor("Added: Clock.qtz", kCeiling, mark)) << host->output().substr(mark);
    EXPECT_EQ(host->output().find("error", mark), std::string::npos) << host->output().substr(mark);

    ASSERT_TRUE(tabTo(*host, "the list")) << focusedControl(host->output());
    mark = host->output().size();
    host->send("\x1b[3~");  // Delete on a PC keyboard
    ASSERT_TRUE(host->waitFor("Removed: Clock.qtz", kCeiling, mark)) << host->output().substr(mark);
    EXPECT_TRUE(host->waitFor("0 files", kCeiling, mark));

    mark = host->output().size();
    host->send("\x1b");
    ASSERT_EQ(host->wait(kCeiling), 0) << host->output();
    // Nothing logged while the sheet was shown is dumped on the terminal when it goes.
    EXPECT_EQ(host->output().find("error", mark), std::string::npos) << host->output().substr(mark);
}

// The status line tells what happened to the stored list, entry by entry: nothing on opening, an add
// of a file already listed, and a removal of a file the search hides.
TEST_F(ConfigureSheet, TheStatusLineReportsOnlyWhatTheListGainedOrLost) {
    const std::string other = home.path() + "/Compositions/Other.qtz";
    std::filesystem::copy_file(composition, other);
    {
        auto settings = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.saver");
        settings->setObject(Value(Value::Array{Value(composition), Value(other)}), "Files Paths");
        settings->setObject(Value(composition), "Active File Path");
        ASSERT_TRUE(settings->synchronize());
        foundation::NSUserDefaults::resetForTesting();
    }
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_TRUE(host->waitFor("2 files", kCeiling)) << host->output();
    // The whole frame, status line included.
    ASSERT_TRUE(host->waitFor("Backspace/Delete remove", kCeiling, host->output().find("2 files")));
    EXPECT_EQ(host->output().find("Added"), std::string::npos) << "opening the sheet added nothing";

    ASSERT_TRUE(tabTo(*host, "Add…")) << focusedControl(host->output());
    const std::size_t added = host->output().size();
    host->send("\r");
    ASSERT_TRUE(host->waitFor("Path:", kCeiling, added));
    // Typed the long way round: the panel takes, and the sheet names, the file's standard path.
    host->send(home.path() + "/Compositions/./../Compositions//Clock.qtz\r");
    ASSERT_TRUE(host->waitFor("Chosen: " + composition + " ", kCeiling, added))
        << host->output().substr(added);
    host->send("\r");
    ASSERT_TRUE(host->waitFor("3 files", kCeiling, added)) << host->output().substr(added);
    ASSERT_TRUE(host->waitFor("Added: Clock.qtz", kCeiling, added)) << host->output().substr(added);

    ASSERT_TRUE(tabTo(*host, "search")) << focusedControl(host->output());
    host->send("other");
    ASSERT_TRUE(host->waitFor("1 file", kCeiling, added));
    ASSERT_TRUE(tabTo(*host, "Remove")) << focusedControl(host->output());
    const std::size_t removed = host->output().size();
    host->send("\r");
    ASSERT_TRUE(host->waitFor("Removed: Clock.qtz, Clock.qtz ", kCeiling, removed))
        << host->output().substr(removed);

    host->send("\x1b");
    ASSERT_EQ(host->wait(kCeiling), 0) << host->output();
    EXPECT_EQ(host->output().find("Added", removed), std::string::npos) << host->output().substr(removed);
    foundation::NSUserDefaults::resetForTesting();
    auto settings = screensaver::ScreenSaverDefaults::defaultsForModuleWithName("org.orvex.saver");
    EXPECT_EQ(settings->objectForKey("Files Paths"), Value(Value::Array{Value(other)}));
    foundation::NSUserDefaults::resetForTesting();
}

}  // namespace
