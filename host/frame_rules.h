#pragma once
// The frameless window's geometry rules: the resize band's hit zones and the web view's bounds.
// Portable: no platform headers.

namespace WebView2ToolHost {

// The host's resize border, in physical pixels at every DPI.
inline constexpr int kResizeBand = 6;

enum class FrameZone {
    Client,
    Left,
    Right,
    Top,
    TopLeft,
    TopRight,
    Bottom,
    BottomLeft,
    BottomRight,
};

// x and y in client coordinates of a client area width × height; a maximized window offers no
// band at all.
FrameZone HitTestFrame(int x, int y, int width, int height, bool maximized);

struct BoundsRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const BoundsRect&) const = default;
};

// The web view covers the client area minus the band, or all of it while maximized.
BoundsRect WebViewBounds(const BoundsRect& client, bool maximized);

// A maximized window overhangs its monitor by the frame's thickness: the web view keeps to the
// part of bounds inside the monitor's work area (both in client coordinates). Bounds that miss
// the work area altogether stay as they are.
BoundsRect KeepToWorkArea(const BoundsRect& bounds, const BoundsRect& workArea);

}  // namespace WebView2ToolHost
