#pragma once

#include <memory>
#include <string>

#include "appkit/NSColor.h"
#include "appkit/NSControl.h"

namespace appkit {

// A text field: a label when not editable, an entry field when editable. A person edits an enabled,
// editable field at its end (typing, deleting backward) and confirms it with Return, which sends the
// field's action.
class NSTextField : public NSControl {
public:
    NSTextField();
    explicit NSTextField(NSRect frame);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool flag) { selectable_ = flag; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool flag) { bordered_ = flag; }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool flag) { drawsBackground_ = flag; }
    bool allowsEditingTextAttributes() const { return allowsEditingTextAttributes_; }
    void setAllowsEditingTextAttributes(bool flag) { allowsEditingTextAttributes_ = flag; }
    const std::string& placeholderString() const { return placeholder_; }
    void setPlaceholderString(std::string placeholder) { placeholder_ = std::move(placeholder); }
    std::shared_ptr<NSColor> textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<NSColor> color);

    // Editing, as the field editor does for a person typing; ignored unless enabled and editable.
    void insertText(const std::string& text);
    void deleteBackward();  // the last character (one code point)
    void insertNewline();   // confirms the text: sends the action

    // Delete deletes backward, Return confirms, keys with characters type them; the arrows stay in
    // the field; other keys go to the next responder.
    void keyDown(const NSEvent& event) override;
    bool acceptsFirstResponder() const override;

protected:
    // After each edit by a person.
    virtual void textDidChange() {}
    bool acceptsEditing() const;

private:
    bool editable_ = false;
    bool selectable_ = true;
    bool bordered_ = true;
    bool drawsBackground_ = true;
    bool allowsEditingTextAttributes_ = false;
    std::string placeholder_;
    std::shared_ptr<NSColor> textColor_;
};

}  // namespace appkit
