/*
 * Fills in just enough of an overlay, over a picture of the screen's size, to run the bar
 * measurement and read back one button's box. Positions become relative to screenRect for
 * measuring and absolute again on return.
 */
#include "tests/support/overlay_bar_win.h"

#include "imaging/pixel_image.h"
#include "imaging/region_overlay.h"

namespace Glimtak::Testing {

POINT OverlayBarButtonCenter(const RECT& screenRect, const RECT& selection, BarButton button) {
    PixelImage frozen;
    if (button == BarButton::None ||
        !frozen.Create(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top)) {
        return {};
    }
    RegionOverlay overlay;
    overlay.screen = &frozen;
    overlay.screenRect = screenRect;
    overlay.selecting = true;
    overlay.adjusting = true;
    // With screenRect.left at -1920, a selection starting at -1820 starts at 100 here.
    overlay.selection = {selection.left - screenRect.left, selection.top - screenRect.top,
                         selection.right - screenRect.left, selection.bottom - screenRect.top};
    overlay.mouse = {overlay.selection.right, overlay.selection.bottom};
    if (!PrepareOverlayBuffers(overlay))
        return {};
    // The box is copied out before the overlay is released.
    const PixelRect box = MeasureSelectionBar(overlay).buttons[static_cast<int>(button)];
    overlay.Release();
    return {screenRect.left + (box.left + box.right) / 2,
            screenRect.top + (box.top + box.bottom) / 2};
}

}  // namespace Glimtak::Testing
