/*
 * Splits raw terminal input into key events in one pass over the bytes, starting with whatever the
 * previous call could not finish. Each turn of the loop takes an escape sequence, a line end, a
 * single control byte or one UTF-8 character and moves the index past it. An incomplete tail waits
 * in pending_, so one decoder has to see a stream's reads in order.
 */
#include "TerminalKeyDecoder.h"

namespace {

using appkit::NSEvent;

// Byte count of a UTF-8 character, read from its first byte: 0xC3 gives 2, 0xE2 gives 3. Zero
// marks a byte that cannot start a character, such as a continuation byte, and decode() skips it.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::shared_ptr<NSEvent> key(unsigned short code, std::string characters = "",
                             appkit::NSEventModifierFlags flags = 0) {
    return NSEvent::keyEventWithType(appkit::NSEventType::KeyDown, appkit::NSPoint{}, flags, 0,
                                     std::move(characters), code);
}

// The key of a CSI or SS3 sequence's final part ("A", "3~", "Z"), or nothing.
std::shared_ptr<NSEvent> sequenceKey(const std::string& body) {
    if (body == "A") return key(appkit::kVK_UpArrow);
    if (body == "B") return key(appkit::kVK_DownArrow);
    if (body == "C") return key(appkit::kVK_RightArrow);
    if (body == "D") return key(appkit::kVK_LeftArrow);
    if (body == "Z") return key(appkit::kVK_Tab, "\t", appkit::NSEventModifierFlagShift);
    if (body == "3~") return key(appkit::kVK_ForwardDelete);
    if (body == "29~" || body == "21;2~") return key(appkit::kVK_None, "menu");
    return nullptr;
}

}  // namespace

std::vector<std::shared_ptr<NSEvent>> TerminalKeyDecoder::decode(const std::string& bytes) {
    std::vector<std::shared_ptr<NSEvent>> events;
    std::string input = pending_ + bytes;
    pending_.clear();
    std::size_t i = 0;
    while (i < input.size()) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c == 0x1b) {
            if (i + 1 >= input.size()) {
                // A lone Escape at the end of what arrived is the Escape key.
                events.push_back(key(appkit::kVK_Escape, "\x1b"));
                ++i;
                continue;
            }
            const char introducer = input[i + 1];
            // Escape before anything but '[' or 'O' is the key itself. Only that one byte is
            // taken, so the next turn decodes what follows as a key of its own.
            if (introducer != '[' && introducer != 'O') {
                events.push_back(key(appkit::kVK_Escape, "\x1b"));
                ++i;
                continue;
            }
            std::size_t end = i + 2;
            while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7e)) ++end;
            // No final byte yet: the sequence is kept from its Escape on, so "\x1b[3" now and "~"
            // in the next read still give forward delete.
            if (end >= input.size()) {
                pending_ = input.substr(i);
                break;
            }
            // The body runs from after the introducer through the final byte: for "\x1b[3~" at i =
            // 0, end is 3, and two bytes from index 2 give "3~".
            if (auto event = sequenceKey(input.substr(i + 2, end - i - 1))) events.push_back(event);
            i = end + 1;
            continue;
        }
        if (c == '\r' || c == '\n') {
            events.push_back(key(appkit::kVK_Return, "\r"));
            i += (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c == '\t') {
            events.push_back(key(appkit::kVK_Tab, "\t"));
        } else if (c == 0x7f || c == 0x08) {
            events.push_back(key(appkit::kVK_Delete, "\x7f"));
        } else if (c == ' ') {
            events.push_back(key(appkit::kVK_Space, " "));
        } else if (c >= 0x20) {
            const std::size_t length = utf8Length(c);
            if (length == 0) {
                ++i;
                continue;
            }
            if (i + length > input.size()) {
                pending_ = input.substr(i);
                break;
            }
            events.push_back(key(appkit::kVK_None, input.substr(i, length)));
            i += length;
            continue;
        }
        ++i;
    }
    // Runaway sequences are no keys; never let them grow.
    if (pending_.size() > 16) pending_.clear();
    return events;
}
