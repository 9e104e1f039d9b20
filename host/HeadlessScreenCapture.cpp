/*
 * Paints the snapshots of visible windows into an off-screen image and hands back its bitmap. The
 * window list is a callback asked again at each capture, so windows that come and go after the
 * service is made are followed.
 */
#include "HeadlessScreenCapture.h"

#include "appkit/NSColor.h"
#include "appkit/NSGraphics.h"
#include "appkit/NSImage.h"

coregraphics::CGWindowCaptureService HeadlessScreenCapture::service(WindowList windows) {
    return [windows = std::move(windows)](appkit::NSRect rect) -> std::shared_ptr<coregraphics::CGImage> {
        auto screenImage = appkit::NSImage::initWithSize(rect.size);
        screenImage->lockFocus();
        appkit::NSColor::colorWithRed(0, 0, 0, 1)->set();
        appkit::NSRectFillUsingOperation(appkit::NSRect{{0, 0}, rect.size},
                                         appkit::NSCompositingOperationCopy);
        // The list's order is the stacking order: later windows cover earlier ones.
        for (const auto& window : windows()) {
            auto frame = window && window->isVisible() ? window->snapshot() : nullptr;
            if (!frame) continue;
            // Global positions become relative to the captured rectangle: a window at x 1300 in a
            // capture starting at 1280 is drawn at 20.
            const appkit::NSRect at = window->frame();
            frame->drawInRect(
                appkit::NSMakeRect(at.minX() - rect.minX(), at.minY() - rect.minY(), at.width(), at.height()),
                appkit::NSZeroRect, appkit::NSCompositingOperationSourceOver, window->alphaValue(), false,
                foundation::Value());
        }
        screenImage->unlockFocus();
        auto bitmap = screenImage->bitmapRepresentation();
        return bitmap ? bitmap->CGImage() : nullptr;
    };
}
