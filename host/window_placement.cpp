/*
 * Works out where the main window opens, using plain integer rectangles and no system calls.
 * PlanInitialPlacement picks a rectangle from the saved geometry and the switches, and when it
 * sets fit, the caller passes that rectangle through FitToWorkArea. Saved numbers may be extreme,
 * so the arithmetic is widened to long long, and the planning sums are clamped to int.
 */
#include "host/window_placement.h"

#include <algorithm>
#include <climits>

#include "host/bridge/json_text.h"

namespace WebView2ToolHost {
namespace {

// Saved values are whatever the registry held: sums are kept inside int.
int ClampedSum(int a, int b) {
    // For example, a saved x of 2147483647 plus a width of 880 gives 2147483647, not a wrapped
    // negative edge.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

PlacementSize DefaultWindowSize(int configuredWidth, int configuredHeight) {
    return {configuredWidth > 0 ? configuredWidth : 880,
            configuredHeight > 0 ? configuredHeight : 660};
}

PlacementSize SmallestWindowSize(int configuredWidth, int configuredHeight) {
    return {configuredWidth > 0 ? configuredWidth : 720,
            configuredHeight > 0 ? configuredHeight : 520};
}

PlacementRect CentredOnScreen(PlacementSize size, PlacementSize screen) {
    // An 880 x 660 window on a 1920 x 1080 screen gets left 520, top 210, right 1400, bottom 870.
    // A window wider than the screen gets a negative left: 880 on 800 gives -40.
    const int left = static_cast<int>((static_cast<long long>(screen.width) - size.width) / 2);
    const int top = static_cast<int>((static_cast<long long>(screen.height) - size.height) / 2);
    return {left, top, ClampedSum(left, size.width), ClampedSum(top, size.height)};
}

InitialPlacement PlanInitialPlacement(PlacementSize defaultSize, PlacementSize screen,
                                      const PlacementSwitches& switches,
                                      const std::optional<SavedGeometry>& saved) {
    InitialPlacement plan;
    plan.rect = CentredOnScreen(defaultSize, screen);
    if (!saved)
        return plan;
    const bool usePos = switches.savePos && saved->hasPos;
    const bool useSize = switches.saveSize && saved->hasSize;
    if (!usePos && !useSize)
        return plan;
    // A saved position may be used with the default size, and a saved size without its position is
    // centred on the primary screen.
    const PlacementSize size = useSize ? PlacementSize{saved->width, saved->height} : defaultSize;
    if (usePos)
        plan.rect = {saved->x, saved->y, ClampedSum(saved->x, size.width),
                     ClampedSum(saved->y, size.height)};
    else
        plan.rect = CentredOnScreen(size, screen);
    plan.fit = true;
    // The maximized state goes with the size: with only the position in use, the window opens
    // restored.
    plan.maximized = useSize && saved->maximized;
    return plan;
}

PlacementRect FitToWorkArea(const PlacementRect& rect, PlacementSize defaultSize,
                            PlacementSize smallest, const std::optional<PlacementRect>& workArea,
                            PlacementSize screen, bool savedMonitorGone) {
    long long w = static_cast<long long>(rect.right) - rect.left;
    long long h = static_cast<long long>(rect.bottom) - rect.top;
    // One bad dimension replaces both: with a smallest size of 720 x 520, a saved 700 x 600
    // becomes the full default size, not 720 x 600.
    const bool invalid = w <= 0 || h <= 0 || w < smallest.width || h < smallest.height;
    if (invalid) {
        w = defaultSize.width;
        h = defaultSize.height;
    }
    long long left = rect.left;
    long long top = rect.top;
    if (!workArea) {
        if (invalid) {
            left = (screen.width - w) / 2;
            top = (screen.height - h) / 2;
        }
        return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + w),
                static_cast<int>(top + h)};
    }
    const long long areaWidth = static_cast<long long>(workArea->right) - workArea->left;
    const long long areaHeight = static_cast<long long>(workArea->bottom) - workArea->top;
    const long long fittedW = std::min(w, areaWidth);
    const long long fittedH = std::min(h, areaHeight);
    // The strip that must stay visible shrinks to the window itself when the window is smaller
    // than 80 x 40.
    const long long keepX = std::min(fittedW, 80LL);
    const long long keepY = std::min(fittedH, 40LL);
    // With a work area from 0 to 1920 and a width of 880, left may run from -800 to 1840; at -801
    // or 1841 the window counts as off screen.
    const bool offScreen = left + fittedW < workArea->left + keepX ||
                           left > workArea->right - keepX ||
                           top + fittedH < workArea->top + keepY || top > workArea->bottom - keepY;
    const bool wholly = left >= workArea->left && top >= workArea->top &&
                        left + fittedW <= workArea->right && top + fittedH <= workArea->bottom;
    // Partly off the screen is the user's choice only while the screen is the one it was put on.
    if (invalid || w > areaWidth || h > areaHeight || offScreen || (savedMonitorGone && !wholly)) {
        // Both axes are centred even if only one was at fault; a dimension cut to the work area
        // starts exactly at its edge.
        left = workArea->left + (areaWidth - fittedW) / 2;
        top = workArea->top + (areaHeight - fittedH) / 2;
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + fittedW),
            static_cast<int>(top + fittedH)};
}

std::u16string WinPrefReplyJson(std::u16string_view id, const PlacementSwitches& switches) {
    // The id is the only free text in the reply, so it alone needs escaping.
    return u"{\"type\":\"action\",\"id\":\"" + EscapeJsonText(id) +
           u"\",\"ok\":true,\"saveSize\":" + (switches.saveSize ? u"true" : u"false") +
           u",\"savePos\":" + (switches.savePos ? u"true" : u"false") + u"}";
}

}  // namespace WebView2ToolHost
