/*
 * Switches standard input to raw keys and standard output to the alternate screen, and undoes
 * both. enter() saves the input settings that restore() puts back, and entered_ makes a repeated
 * call of either do nothing.
 */
#include "TerminalMode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/FileDescriptor.h"

namespace {

constexpr const char* kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr const char* kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

winsize windowSize() {
    winsize size{};
    // A size with either part zero counts as unknown, and both parts then fall back together.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

}  // namespace

TerminalMode::TerminalMode() = default;
TerminalMode::~TerminalMode() {
    restore();
}

bool TerminalMode::enter() {
    if (entered_) return isTerminal_;
    entered_ = true;
    isTerminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (isTerminal_) {
        termios raw = saved_;
        raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
        // Without ICRNL, Return arrives as a carriage return; without IXON, Ctrl-S and Ctrl-Q are
        // read as bytes instead of pausing output.
        raw.c_iflag &= ~(IXON | ICRNL | INLCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    }
    write(kEnterScreen);
    return isTerminal_;
}

void TerminalMode::restore() {
    if (!entered_) return;
    entered_ = false;
    write(kLeaveScreen);
    // TCSAFLUSH also discards unread keys, so they do not reach whatever reads the terminal next.
    if (isTerminal_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

int TerminalMode::columns() const {
    return windowSize().ws_col;
}
int TerminalMode::rows() const {
    return windowSize().ws_row;
}

void TerminalMode::write(const std::string& text) {
    write(STDOUT_FILENO, text);
}

void TerminalMode::write(int fd, std::string_view text) {
    // What the terminal does not take is dropped: nothing waits on it.
    (void)foundation::writeAll(fd, text.data(), text.size());
}
