/*
 * Makes the field editable from construction and sends its action whenever the text changes.
 */
#include "appkit/NSSearchField.h"

namespace appkit {

NSSearchField::NSSearchField() {
    setEditable(true);
}
NSSearchField::NSSearchField(NSRect frame) : NSTextField(frame) {
    setEditable(true);
}

void NSSearchField::textDidChange() {
    sendAction();
}

}  // namespace appkit
