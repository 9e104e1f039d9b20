#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appkit/NSEvent.h"

// Turns the bytes a terminal sends for keys into key events with the platform's virtual key codes:
// Return, Tab (Shift-Tab carries the Shift flag), Escape, Delete (backspace), forward delete, the
// arrows, the menu key (kVK_None with the characters "menu"), and typed characters (kVK_None).
// Unknown sequences and control characters are dropped.
class TerminalKeyDecoder {
public:
    std::vector<std::shared_ptr<appkit::NSEvent>> decode(const std::string& bytes);

private:
    // Bytes of an escape sequence or a character split across two reads.
    std::string pending_;
};
