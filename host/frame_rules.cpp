/*
 * Integer geometry for a window that draws no system frame: a client point becomes a resize zone,
 * and a client rectangle becomes the web view's area. WebViewBounds leaves free the same strip
 * that HitTestFrame reports as zones, so both must use one band width.
 */
#include "host/frame_rules.h"

#include <algorithm>

namespace WebView2ToolHost {

FrameZone HitTestFrame(int x, int y, int width, int height, bool maximized) {
    if (maximized)
        return FrameZone::Client;
    const bool left = x < kResizeBand;
    // At width 800 the band starts at x = 794; 793 is still client.
    const bool right = x >= width - kResizeBand;
    const bool top = y < kResizeBand;
    const bool bottom = y >= height - kResizeBand;
    // Corners are tested before edges, since (3, 3) lies in both bands.
    if (top && left)
        return FrameZone::TopLeft;
    if (top && right)
        return FrameZone::TopRight;
    if (bottom)
        return left ? FrameZone::BottomLeft : right ? FrameZone::BottomRight : FrameZone::Bottom;
    if (left)
        return FrameZone::Left;
    if (right)
        return FrameZone::Right;
    if (top)
        return FrameZone::Top;
    return FrameZone::Client;
}

BoundsRect WebViewBounds(const BoundsRect& client, bool maximized) {
    if (maximized)
        return client;
    return {client.left + kResizeBand, client.top + kResizeBand, client.right - kResizeBand,
            client.bottom - kResizeBand};
}

BoundsRect KeepToWorkArea(const BoundsRect& bounds, const BoundsRect& workArea) {
    const BoundsRect kept{std::max(bounds.left, workArea.left), std::max(bounds.top, workArea.top),
                          std::min(bounds.right, workArea.right),
                          std::min(bounds.bottom, workArea.bottom)};
    // Rectangles that merely touch count as a miss.
    if (kept.left >= kept.right || kept.top >= kept.bottom)
        return bounds;
    return kept;
}

}  // namespace WebView2ToolHost
