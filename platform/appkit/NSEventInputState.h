#pragma once

#include "appkit/NSEvent.h"

namespace appkit {

// Where the event class reads the keys and the pointer as they are at the moment: the X server in
// the host, a stand-in in tests.
class NSEventInputState {
public:
    virtual ~NSEventInputState() = default;
    // The modifier keys held now, as the platform's modifier flags.
    virtual NSEventModifierFlags modifierFlags() = 0;
    // The pointer in global screen coordinates (origin bottom left of the primary screen).
    virtual NSPoint mouseLocation() = 0;
};

}  // namespace appkit
