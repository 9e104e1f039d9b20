#pragma once

#include <functional>
#include <string>

#include "foundation/Value.h"
#include "quartz/QCComposition.h"

struct _cairo;

namespace quartz {

// Draws one frame of a composition with Cairo: the background, then each layer in order. Text goes
// through fontconfig and cairo-ft.
class QCCompositionRenderer {
public:
    using InputValues = std::function<foundation::Value(const std::string& key)>;

    // `cairoContext` draws into a surface of `width` x `height` pixels in its native orientation
    // (origin top left).
    static void render(const QCComposition& composition, const InputValues& values, _cairo* cairoContext,
                       int width, int height);
};

}  // namespace quartz
