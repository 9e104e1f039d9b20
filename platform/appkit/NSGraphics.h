#pragma once

#include "appkit/NSGeometry.h"

namespace appkit {

// The platform's compositing operations, with its numbering (Copy is 1, SourceOver 2).
enum NSCompositingOperation : int {
    NSCompositingOperationClear = 0,
    NSCompositingOperationCopy = 1,
    NSCompositingOperationSourceOver = 2,
    NSCompositingOperationSourceIn = 3,
    NSCompositingOperationSourceOut = 4,
    NSCompositingOperationSourceAtop = 5,
    NSCompositingOperationDestinationOver = 6,
    NSCompositingOperationDestinationIn = 7,
    NSCompositingOperationDestinationOut = 8,
    NSCompositingOperationDestinationAtop = 9,
    NSCompositingOperationXOR = 10,
    NSCompositingOperationPlusLighter = 13,
    NSCompositingOperationMultiply = 14,
    NSCompositingOperationScreen = 15,
    NSCompositingOperationOverlay = 16,
    NSCompositingOperationDarken = 17,
    NSCompositingOperationLighten = 18,
};

// Image interpolation qualities, with the platform's numbering (Low is 2).
enum NSImageInterpolation : int {
    NSImageInterpolationDefault = 0,
    NSImageInterpolationNone = 1,
    NSImageInterpolationLow = 2,
    NSImageInterpolationHigh = 3,
    NSImageInterpolationMedium = 4,
};

// Key of the drawing-hints dictionary whose value (a number) is an NSImageInterpolation.
inline constexpr const char* NSImageHintInterpolation = "NSImageHintInterpolation";

// Fills the rectangle of the current context with its current colour (NSColor::set) by the operation.
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation op);

}  // namespace appkit
