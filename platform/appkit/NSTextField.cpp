/*
 * Turns key events into edits at the end of the field's string. keyDown sorts the keys: Delete and
 * Return go to their own methods, arrows stop here, and printable text goes to insertText. Each
 * edit first checks acceptsEditing, then stores the new string and calls textDidChange, so the
 * hook sees the finished text.
 */
#include "appkit/NSTextField.h"

#include "appkit/NSEvent.h"

namespace appkit {

namespace {

// Bytes from 0x80 up pass, so UTF-8 letters count as typed; one control byte rejects the whole
// string.
bool isTypedText(const std::string& characters) {
    if (characters.empty()) return false;
    for (unsigned char c : characters) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

NSTextField::NSTextField() : textColor_(NSColor::controlTextColor()) {}
NSTextField::NSTextField(NSRect frame) : NSControl(frame), textColor_(NSColor::controlTextColor()) {}

void NSTextField::setTextColor(std::shared_ptr<NSColor> color) {
    textColor_ = color ? std::move(color) : NSColor::controlTextColor();
}

bool NSTextField::acceptsEditing() const {
    return editable_ && isEnabled() && !isHidden();
}

void NSTextField::insertText(const std::string& text) {
    if (!acceptsEditing() || text.empty()) return;
    setStringValue(stringValue() + text);
    textDidChange();
}

void NSTextField::deleteBackward() {
    if (!acceptsEditing()) return;
    std::string text = stringValue();
    if (text.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx): for "aé" (61 C3 A9) end moves from 2 to
    // 1, and both bytes of é go.
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
    setStringValue(text);
    textDidChange();
}

void NSTextField::insertNewline() {
    if (!acceptsEditing()) return;
    sendAction();
}

void NSTextField::keyDown(const NSEvent& event) {
    switch (event.keyCode()) {
        case kVK_Delete:
            deleteBackward();
            return;
        case kVK_Return:
            insertNewline();
            return;
        case kVK_LeftArrow:
        case kVK_RightArrow:
        case kVK_UpArrow:
        case kVK_DownArrow:
            return;
        default:
            break;
    }
    if (acceptsEditing() && isTypedText(event.characters())) {
        insertText(event.characters());
        return;
    }
    NSControl::keyDown(event);
}

bool NSTextField::acceptsFirstResponder() const {
    return acceptsEditing();
}

}  // namespace appkit
