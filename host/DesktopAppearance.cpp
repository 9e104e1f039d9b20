/*
 * Picks the light or dark appearance name from an explicit option, then the GTK_THEME variable,
 * then GNOME's setting. The variable is read in the process itself; gsettings is started as a
 * child only when the variable gives no answer, and its output comes back through a pipe with
 * limits on time and size. Two parsers turn the texts into an optional bool, where no value means
 * that the source has no opinion. Nothing is cached, so a call that reaches the setting runs
 * gsettings again and blocks meanwhile.
 */
#include "DesktopAppearance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "appkit/NSAppearance.h"

extern char** environ;

namespace {

constexpr int kTimeoutMilliseconds = 2000;
constexpr std::size_t kMaximumOutput = 4096;

// What gsettings prints for the colour scheme; nothing when it cannot run or takes too long.
std::optional<std::string> readColorScheme() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry close-on-exec, so the child keeps its standard output
    // while both original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const char* argv[] = {"gsettings", "get", "org.gnome.desktop.interface", "color-scheme", nullptr};
    // The host blocks its termination signals for its own reading of them; the child starts without.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "gsettings", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the reading starts: while it is open, read never
    // reports end of file and the loop would last until the deadline.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    // One deadline covers the whole exchange. If the first output takes 1500 ms, the next poll
    // gets at most 500 ms, not a fresh 2000.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
    bool finished = false;
    // Leaving because of the size keeps finished false, so oversized output is rejected below, not
    // cut short and used.
    while (!finished && output.size() < kMaximumOutput) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            finished = true;
        } else {
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(pipeFds[0]);
    // The kill comes before waitpid so that a stuck child cannot hold up the wait, which then
    // reaps it.
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

}  // namespace

std::optional<bool> DesktopAppearance::darkFromGtkTheme(const char* value) {
    if (!value || !*value) return std::nullopt;
    const std::string theme = value;
    // Only the suffix counts: "Adwaita:dark" is dark, while "Adwaita" or "Adwaita-dark" gives no
    // answer and leaves the decision to gsettings.
    if (theme.ends_with(":dark")) return true;
    if (theme.ends_with(":light")) return false;
    return std::nullopt;
}

std::optional<bool> DesktopAppearance::darkFromColorScheme(const std::string& gsettingsOutput) {
    std::string value = gsettingsOutput;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    if (value == "'prefer-dark'") return true;
    // The quotes are part of what gsettings prints and stay in the comparison. 'default' is a
    // definite light, not a missing preference.
    if (value == "'prefer-light'" || value == "'default'") return false;
    return std::nullopt;
}

std::optional<std::string> DesktopAppearance::preferredAppearanceName() {
    auto dark = darkFromGtkTheme(std::getenv("GTK_THEME"));
    if (!dark) {
        if (auto scheme = readColorScheme()) dark = darkFromColorScheme(*scheme);
    }
    if (!dark) return std::nullopt;
    return *dark ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua;
}

std::string DesktopAppearance::appearanceName(const std::optional<std::string>& option) {
    if (option) return *option == "dark" ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua;
    return preferredAppearanceName().value_or(appkit::NSAppearanceNameAqua);
}
