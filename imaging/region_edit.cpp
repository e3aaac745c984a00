/*
 * Turns presses, pointer moves and arrow keys into selection rectangles, and places the bar and
 * the hint around them. A press is resolved to a SelectionPart, and DragSelectionPart applies the
 * offset to the rectangle held at the start of the gesture, so clamping and snapping do not build
 * up from one pointer move to the next. Key moves share its Inside branch. Rectangles are
 * half-open: right and bottom lie one past the last pixel. Nothing is stored here, so the caller
 * keeps the start rectangle and the layouts.
 */
#include "imaging/region_edit.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/bounded_format.h"

namespace Glimtak {
namespace {

int Scaled(int value, int dpi) {
    // A dpi of 0 or less counts as 96, which leaves the value unscaled. At 144, 6 becomes 9.
    return MulDivRounded(value, dpi > 0 ? dpi : 96, 96);
}

// 64-bit so that hostile offsets cannot overflow before the clamp.
int ClampWide(long long value, long long low, long long high) {
    // When the bounds cross, low wins. The result fits an int only because callers pass bounds
    // that do.
    return static_cast<int>(std::max(low, std::min(value, high)));
}

bool Near(int a, int b, int reach) {
    return std::llabs(static_cast<long long>(a) - b) <= reach;
}

bool Within(int value, int low, int high, int reach) {
    return static_cast<long long>(value) >= static_cast<long long>(low) - reach &&
           static_cast<long long>(value) <= static_cast<long long>(high) + reach;
}

// The nearest of the targets at most distance from edge, or edge itself.
int SnapToNearest(int edge, const int* targets, int count, int distance) {
    if (distance < 0)
        return edge;
    // -1 means no target is in reach yet. The comparison is strict, so the first listed of two
    // equally near targets wins: edge 10 with targets 0 and 20 and distance 10 lands on 0.
    long long best = -1;
    int snapped = edge;
    for (int i = 0; i < count; ++i) {
        const long long gap = std::llabs(static_cast<long long>(edge) - targets[i]);
        if (gap <= distance && (best < 0 || gap < best)) {
            best = gap;
            snapped = targets[i];
        }
    }
    return snapped;
}

struct MovedEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

MovedEdges EdgesOf(SelectionPart part) {
    switch (part) {
        case SelectionPart::Left:
            return {true, false, false, false};
        case SelectionPart::Top:
            return {false, true, false, false};
        case SelectionPart::Right:
            return {false, false, true, false};
        case SelectionPart::Bottom:
            return {false, false, false, true};
        case SelectionPart::TopLeft:
            return {true, true, false, false};
        case SelectionPart::TopRight:
            return {false, true, true, false};
        case SelectionPart::BottomLeft:
            return {true, false, false, true};
        case SelectionPart::BottomRight:
            return {false, false, true, true};
        // Inside and None move no single edge; DragSelectionPart deals with both before it asks.
        default:
            return {};
    }
}

// Orders a pair of edges and keeps them at least 1 pixel apart inside [0, limit].
void OrderAndOpen(int& low, int& high, int limit) {
    // Crossed edges turn the rectangle over: the left edge of [100, 200) dragged to 250 gives
    // [200, 250).
    if (low > high)
        std::swap(low, high);
    // Opens to the right where there is room, else to the left: 5, 5 becomes 5, 6, but 1920, 1920
    // at limit 1920 becomes 1919, 1920.
    if (low == high) {
        if (high < limit)
            ++high;
        else
            --low;
    }
}

// How far a whole selection of [low, high) shifts so that one of its sides lands on a target.
int SnapShift(int low, int high, const int* targets, int count, int distance) {
    if (distance < 0)
        return 0;
    long long best = -1;
    int shift = 0;
    for (int i = 0; i < count; ++i) {
        // Both sides are measured against each target and the smallest gap wins, with its sign
        // kept. [7, 107) with targets 0 and 110 has gaps -7 and 3 in reach of 8, so it shifts by 3
        // and its size stays.
        for (const int side : {low, high}) {
            const long long gap = static_cast<long long>(targets[i]) - side;
            if (std::llabs(gap) <= distance && (best < 0 || std::llabs(gap) < best)) {
                best = std::llabs(gap);
                shift = static_cast<int>(gap);
            }
        }
    }
    return shift;
}

}  // namespace

void SelectionHandleCenters(const PixelRect& s, PixelPoint centers[kHandleCount]) {
    // Summed in 64 bits, since two large coordinates can pass the int range before the halving.
    const int midX = static_cast<int>((static_cast<long long>(s.left) + s.right) / 2);
    const int midY = static_cast<int>((static_cast<long long>(s.top) + s.bottom) / 2);
    centers[0] = {s.left, s.top};
    centers[1] = {s.right, s.top};
    centers[2] = {s.left, s.bottom};
    centers[3] = {s.right, s.bottom};
    centers[4] = {s.left, midY};
    centers[5] = {midX, s.top};
    centers[6] = {s.right, midY};
    centers[7] = {midX, s.bottom};
}

int HandleHalfSize(int dpi) {
    return std::max(Scaled(3, dpi), 2);
}

int HandleReach(int dpi) {
    // Twice the unscaled size in HandleHalfSize, so a press slightly outside a drawn handle still
    // grabs it.
    return std::max(Scaled(6, dpi), 4);
}

SelectionPart HitSelectionPart(const PixelRect& s, PixelPoint p, int reach) {
    if (IsEmptyRect(s))
        return SelectionPart::None;
    // Order matters when the selection is smaller than the reach: several corners then match and
    // the first listed is taken.
    const struct {
        int x;
        int y;
        SelectionPart part;
    } corners[] = {{s.left, s.top, SelectionPart::TopLeft},
                   {s.right, s.top, SelectionPart::TopRight},
                   {s.left, s.bottom, SelectionPart::BottomLeft},
                   {s.right, s.bottom, SelectionPart::BottomRight}};
    for (const auto& corner : corners) {
        if (Near(p.x, corner.x, reach) && Near(p.y, corner.y, reach))
            return corner.part;
    }
    // No reach along the edge's own direction: beyond its ends only the corner test applies. The
    // far ends count as on the edge, unlike in the half-open inside test below.
    const bool alongX = Within(p.x, s.left, s.right, 0);
    const bool alongY = Within(p.y, s.top, s.bottom, 0);
    if (alongY && Near(p.x, s.left, reach))
        return SelectionPart::Left;
    if (alongY && Near(p.x, s.right, reach))
        return SelectionPart::Right;
    if (alongX && Near(p.y, s.top, reach))
        return SelectionPart::Top;
    if (alongX && Near(p.y, s.bottom, reach))
        return SelectionPart::Bottom;
    if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom)
        return SelectionPart::Inside;
    return SelectionPart::None;
}

PixelRect DragSelectionPart(const PixelRect& start, SelectionPart part, int dx, int dy, int width,
                            int height, const PixelRect* window, int snapDistance) {
    if (part == SelectionPart::None || IsEmptyRect(start) || width <= 0 || height <= 0)
        return start;
    if (part == SelectionPart::Inside) {
        // A selection larger than the screen shrinks to it, which keeps width - w and height - h
        // from going negative as upper clamp bounds.
        const int w = std::min(start.right - start.left, width);
        const int h = std::min(start.bottom - start.top, height);
        int left = ClampWide(static_cast<long long>(start.left) + dx, 0, width - w);
        int top = ClampWide(static_cast<long long>(start.top) + dy, 0, height - h);
        if (window != nullptr) {
            // The screen's sides have to stay among the targets. As the smallest gap wins, they
            // stop a snap towards a window edge beyond the screen: a right side at 995 on a screen
            // 1000 wide shifts by 5 to 1000, not by 10 to a window edge at 1005.
            const int xs[] = {window->left, window->right, 0, width};
            const int ys[] = {window->top, window->bottom, 0, height};
            left += SnapShift(left, left + w, xs, 4, snapDistance);
            top += SnapShift(top, top + h, ys, 4, snapDistance);
        } else {
            const int xs[] = {0, width};
            const int ys[] = {0, height};
            left += SnapShift(left, left + w, xs, 2, snapDistance);
            top += SnapShift(top, top + h, ys, 2, snapDistance);
        }
        left = std::max(0, std::min(left, width - w));
        top = std::max(0, std::min(top, height - h));
        return {left, top, left + w, top + h};
    }
    const MovedEdges moved = EdgesOf(part);
    // Screen edges come first and so win ties against the window's. The last two slots are read
    // only once targets is raised to 4.
    int xs[4] = {0, width, 0, 0};
    int ys[4] = {0, height, 0, 0};
    int targets = 2;
    if (window != nullptr) {
        xs[2] = window->left;
        xs[3] = window->right;
        ys[2] = window->top;
        ys[3] = window->bottom;
        targets = 4;
    }
    // Clamped before snapping, so that the snap distance is measured from a place on the screen:
    // an edge dragged to 1300 on a width of 1000 counts as 1000.
    const auto moveX = [&](int edge) {
        const int to = ClampWide(static_cast<long long>(edge) + dx, 0, width);
        return ClampWide(SnapToNearest(to, xs, targets, snapDistance), 0, width);
    };
    const auto moveY = [&](int edge) {
        const int to = ClampWide(static_cast<long long>(edge) + dy, 0, height);
        return ClampWide(SnapToNearest(to, ys, targets, snapDistance), 0, height);
    };
    PixelRect result = start;
    if (moved.left)
        result.left = moveX(start.left);
    if (moved.right)
        result.right = moveX(start.right);
    if (moved.top)
        result.top = moveY(start.top);
    if (moved.bottom)
        result.bottom = moveY(start.bottom);
    // Has to follow all the moves, since any moved edge may have crossed or met its opposite. The
    // axes are independent, so a corner drag can turn over in one and not the other.
    OrderAndOpen(result.left, result.right, width);
    OrderAndOpen(result.top, result.bottom, height);
    return result;
}

PixelRect NudgeSelection(const PixelRect& s, ArrowKey key, bool shift, bool ctrl, int width,
                         int height) {
    if (IsEmptyRect(s) || width <= 0 || height <= 0)
        return s;
    const int step = shift ? 10 : 1;
    const int dx = key == ArrowKey::Left ? -step : key == ArrowKey::Right ? step : 0;
    const int dy = key == ArrowKey::Up ? -step : key == ArrowKey::Down ? step : 0;
    PixelRect result = s;
    if (ctrl) {
        // The lower bound of left + 1 makes the edge stop instead of turning over as in a drag:
        // [100, 105) with Ctrl, Shift and Left aims at 95 and ends as [100, 101).
        result.right = ClampWide(static_cast<long long>(s.right) + dx,
                                 static_cast<long long>(s.left) + 1, width);
        result.bottom = ClampWide(static_cast<long long>(s.bottom) + dy,
                                  static_cast<long long>(s.top) + 1, height);
        return result;
    }
    // Snapping must be off here: with a snap distance of 8, a step from left 5 to 6 would be
    // pulled back to 0 and the keys could not leave the screen's edge.
    return DragSelectionPart(s, SelectionPart::Inside, dx, dy, width, height, nullptr, -1);
}

SelectionBarLayout PlaceSelectionBar(const PixelRect& selection, int sizeTextWidth,
                                     int buttonTextWidth, int textHeight, int dpi,
                                     const PixelRect& area) {
    const int pad = Scaled(6, dpi);
    const int gap = Scaled(6, dpi);
    const int buttonPad = Scaled(10, dpi);
    const int barHeight = textHeight + 2 * pad;
    const int sizeWidth = sizeTextWidth + 2 * pad;
    const int buttonWidth = buttonTextWidth + 2 * buttonPad;
    // The buttons share one width, so buttonTextWidth has to suit the widest label.
    const int barWidth = sizeWidth + kBarButtonCount * buttonWidth;

    // Tries below, above, then inside. With area 0 to 1080, gap 6 and barHeight 28, a selection
    // from 100 to 1060 would end the bar at 1094, so it goes above at 66. From 10 to 1075, above
    // would be -24, so it goes inside at 1041.
    int y = selection.bottom + gap;
    if (y + barHeight > area.bottom)
        y = selection.top - gap - barHeight;
    if (y < area.top)
        y = selection.bottom - gap - barHeight;
    // The selection may reach past area, so the last choice is clamped too. A bar taller than area
    // starts at its top; likewise one too wide starts at its left.
    y = std::max(area.top, std::min(y, area.bottom - barHeight));
    int x = selection.right - barWidth;
    x = std::max(area.left, std::min(x, area.right - barWidth));

    SelectionBarLayout layout;
    layout.bar = {x, y, x + barWidth, y + barHeight};
    layout.sizeText = {x + pad, y + pad, x + sizeWidth - pad, y + pad + textHeight};
    for (int i = 0; i < kBarButtonCount; ++i) {
        // Buttons touch and span the bar's full height, so a press between two labels still hits
        // one; only the size text's part hits none.
        const int left = x + sizeWidth + i * buttonWidth;
        layout.buttons[i] = {left, y, left + buttonWidth, y + barHeight};
    }
    return layout;
}

BarButton BarButtonAt(const SelectionBarLayout& layout, PixelPoint p) {
    // The index becomes the enum value, so the buttons must stay in the order of BarButton,
    // counted from 0.
    for (int i = 0; i < kBarButtonCount; ++i) {
        const PixelRect& b = layout.buttons[i];
        if (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom)
            return static_cast<BarButton>(i);
    }
    return BarButton::None;
}

bool RectsOverlap(const PixelRect& a, const PixelRect& b) {
    // Rectangles that only touch, such as [0, 10) and [10, 20), do not overlap, and an empty one
    // overlaps nothing.
    return !IsEmptyRect(a) && !IsEmptyRect(b) && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

PixelRect PlaceHint(int hintWidth, int hintHeight, const PixelRect& area, const PixelRect* avoid,
                    std::size_t avoidCount, int dpi) {
    const int margin = Scaled(12, dpi);
    const int centreX = area.left + (area.right - area.left - hintWidth) / 2;
    const int topY = area.top + margin;
    const int bottomY = area.bottom - margin - hintHeight;
    const int leftX = area.left + margin;
    const int rightX = area.right - margin - hintWidth;
    // In order of preference. A hint too large for area yields positions outside it, which the
    // loop rejects before looking at the rectangles to avoid.
    const PixelPoint candidates[] = {{centreX, topY}, {centreX, bottomY}, {leftX, topY},
                                     {rightX, topY},  {leftX, bottomY},   {rightX, bottomY}};
    for (const PixelPoint at : candidates) {
        const PixelRect hint = {at.x, at.y, at.x + hintWidth, at.y + hintHeight};
        if (hint.left < area.left || hint.top < area.top || hint.right > area.right ||
            hint.bottom > area.bottom) {
            continue;
        }
        bool clear = true;
        for (std::size_t i = 0; i < avoidCount && clear; ++i)
            clear = !RectsOverlap(hint, avoid[i]);
        if (clear)
            return hint;
    }
    return {};
}

int FormatHexColor(char* buffer, std::size_t capacity, std::int32_t colorValue) {
    const ReadoutColor color = ReadoutColorOf(colorValue);
    // Two digits per channel keep leading zeros: 0x000A141E gives "#1E140A".
    return BoundedFormat(buffer, capacity, "#%02X%02X%02X", static_cast<unsigned>(color.red),
                         static_cast<unsigned>(color.green), static_cast<unsigned>(color.blue));
}

int FormatSelectionSize(char* buffer, std::size_t capacity, const PixelRect& selection) {
    // The escapes are the two UTF-8 bytes of the multiplication sign, so capacity has to count it
    // as two. The space after them also ends the hex escape, which would otherwise take in a
    // following hex digit.
    return BoundedFormat(buffer, capacity, "%d \xC3\x97 %d", selection.right - selection.left,
                         selection.bottom - selection.top);
}

}  // namespace Glimtak
