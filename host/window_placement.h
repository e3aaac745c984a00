#pragma once
// Where the main window opens: the saved size and position, their switches, and fitting a
// rectangle onto a monitor's work area. Portable: the glue reads the registry and the monitors.

#include <optional>
#include <string>
#include <string_view>

namespace WebView2ToolHost {

struct PlacementRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline bool operator==(const PlacementRect& a, const PlacementRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct PlacementSize {
    int width = 0;
    int height = 0;
};

// What the registry keeps between runs.
struct SavedGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool hasPos = false;
    bool hasSize = false;
    bool maximized = false;
    // The monitor the window was on when it was saved, where known.
    std::optional<PlacementRect> monitor;
};

struct PlacementSwitches {
    bool saveSize = true;
    bool savePos = true;
};

// The configured size, or its default when not greater than 0.
PlacementSize DefaultWindowSize(int configuredWidth, int configuredHeight);   // 880 x 660
PlacementSize SmallestWindowSize(int configuredWidth, int configuredHeight);  // 720 x 520

// size centred on a primary screen of the given size (integer division toward zero).
PlacementRect CentredOnScreen(PlacementSize size, PlacementSize screen);

// The rectangle before fitting, and whether it must be fitted onto a monitor and opened
// maximized. Without a record, or when neither switch applies, the default size centred on the
// primary screen, unfitted.
struct InitialPlacement {
    PlacementRect rect;
    bool fit = false;
    bool maximized = false;
};
InitialPlacement PlanInitialPlacement(PlacementSize defaultSize, PlacementSize screen,
                                      const PlacementSwitches& switches,
                                      const std::optional<SavedGeometry>& saved);

// Fits rect onto a work area: an invalid size (not positive, or below the smallest) becomes the
// default; the size is cut to the work area; a rectangle cut down, keeping less than 80 x 40
// pixels inside the work area, or saved on a monitor that is gone and not wholly inside is
// centred in it. Without a work area only an invalid size is replaced, centred on the primary
// screen.
PlacementRect FitToWorkArea(const PlacementRect& rect, PlacementSize defaultSize,
                            PlacementSize smallest, const std::optional<PlacementRect>& workArea,
                            PlacementSize screen, bool savedMonitorGone = false);

// {"type":"action","id":...,"ok":true,"saveSize":...,"savePos":...}
std::u16string WinPrefReplyJson(std::u16string_view id, const PlacementSwitches& switches);

}  // namespace WebView2ToolHost
