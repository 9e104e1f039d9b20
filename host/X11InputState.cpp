#include "X11InputState.h"

#include "X11Connection.h"
#include "X11EventTranslator.h"
// Last: Xlib's macros would rename what the platform headers declare.
#include <X11/Xlib.h>

bool X11InputState::query(int& rootX, int& rootY, unsigned int& state) {
    if (X11Connection::isLost()) return false;
    Window root = 0, child = 0;
    int x = 0, y = 0;
    return XQueryPointer(connection_->display(), connection_->rootWindow(), &root, &child, &rootX, &rootY, &x,
                         &y, &state) != 0;
}

appkit::NSEventModifierFlags X11InputState::modifierFlags() {
    int x = 0, y = 0;
    unsigned int state = 0;
    return query(x, y, state) ? X11EventTranslator::modifierFlags(state) : 0;
}

appkit::NSPoint X11InputState::mouseLocation() {
    int x = 0, y = 0;
    unsigned int state = 0;
    if (!query(x, y, state)) return {};
    // Root coordinates (origin top left) to global ones (origin bottom left of the primary screen).
    return {static_cast<double>(x - primary_.x), static_cast<double>(primary_.y + primary_.height - y)};
}
