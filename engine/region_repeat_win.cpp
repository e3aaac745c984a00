/*
 * Remembers the last picked rectangle as an origin with a size and captures the same rectangle
 * again later. CaptureLastRegion does not check the region against the screen itself, so
 * LastRegionProblem has to be asked first.
 */
#include "engine/region_repeat_win.h"

#include "imaging/screen_capture.h"

namespace Glimtak {
namespace {

RECT ToRect(const ScreenRegion& region) {
    return {region.left, region.top, region.left + region.width, region.top + region.height};
}

}  // namespace

void RememberRegion(EngineState& state, const RECT& rect) {
    const ScreenRegion region{static_cast<int>(rect.left), static_cast<int>(rect.top),
                              static_cast<int>(rect.right - rect.left),
                              static_cast<int>(rect.bottom - rect.top)};
    // An empty pick leaves the earlier region in place, in memory and in the store.
    if (region.Empty())
        return;
    state.hotkeys.lastRegion = region;
    StoreLastRegion(region);
}

const char* LastRegionProblem(const ScreenRegion& region) {
    if (region.Empty())
        return "还没有可重复的选区：请先用区域模式截一次图";
    RECT screen{};
    GetVirtualScreenRect(&screen);
    // Right and bottom are exclusive edges: on a screen from 0 to 1920, a region at 1820 with
    // width 100 still fits.
    const RECT rect = ToRect(region);
    // A region cut down to what is left of the screen would be a different picture.
    if (rect.left < screen.left || rect.top < screen.top || rect.right > screen.right ||
        rect.bottom > screen.bottom) {
        return "上次的选区已超出现在的屏幕范围，请重新框选";
    }
    return nullptr;
}

bool CaptureLastRegion(const ScreenRegion& region, bool drawPointer, PixelImage& local,
                       ErrorText message) {
    const RECT rect = ToRect(region);
    if (!CaptureScreenRect(rect, &local, message))
        return false;
    if (drawPointer)
        DrawCursorInto(local, rect);
    return true;
}

}  // namespace Glimtak
