#pragma once

#include "appkit/NSTextField.h"

namespace appkit {

// An editable search field that sends its action at every change of its text, so the list it
// filters follows the typing, and again on Return.
class NSSearchField : public NSTextField {
public:
    NSSearchField();
    explicit NSSearchField(NSRect frame);

protected:
    void textDidChange() override;
};

}  // namespace appkit
