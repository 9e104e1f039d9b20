#pragma once

#include <termios.h>

#include <string>
#include <string_view>

// The terminal the host draws a sheet on: standard input switched to raw keys (no echo, no line
// editing; Ctrl-C still interrupts), the alternate screen, and whole-frame writes to standard output.
// The previous state comes back on restore() or destruction.
class TerminalMode {
public:
    TerminalMode();
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // False when standard input is no terminal: keys are then read as they come, unchanged.
    bool enter();
    void restore();
    bool isTerminal() const { return isTerminal_; }

    // Columns and rows of the terminal (80 x 24 when unknown).
    int columns() const;
    int rows() const;
    // Writes all of `text` to standard output.
    static void write(const std::string& text);
    // The same to another terminal descriptor.
    static void write(int fd, std::string_view text);

private:
    bool entered_ = false;
    bool isTerminal_ = false;
    termios saved_{};
};
