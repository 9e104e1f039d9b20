#pragma once

#include <memory>

#include "X11ScreenList.h"
#include "appkit/NSEventInputState.h"

class X11Connection;

// The keys and the pointer as the X server has them now (XQueryPointer on the root window), in the
// platform's terms: modifier flags, and a location in global coordinates whose origin is the bottom
// left of the primary screen.
class X11InputState : public appkit::NSEventInputState {
public:
    X11InputState(std::shared_ptr<X11Connection> connection, X11Monitor primary)
        : connection_(std::move(connection)), primary_(primary) {}
    appkit::NSEventModifierFlags modifierFlags() override;
    appkit::NSPoint mouseLocation() override;

private:
    bool query(int& rootX, int& rootY, unsigned int& state);
    std::shared_ptr<X11Connection> connection_;
    X11Monitor primary_;
};
