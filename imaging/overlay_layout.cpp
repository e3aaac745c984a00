/*
 * Places the overlay's parts with pure integer arithmetic, holding no state and calling nothing on
 * the platform. Two pointer positions become a rectangle, whose edges are pulled to nearby window
 * and screen edges and then held inside the screen. The magnifier, its read-out and the size label
 * get their positions from the pointer or the selection, with fallbacks near the screen borders.
 * Rectangles are half-open, right and bottom lying one past the last pixel, so widths are plain
 * differences. Sizes that follow the DPI go through one rounding helper.
 */
#include "imaging/overlay_layout.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/bounded_format.h"

namespace Glimtak {
namespace {

constexpr int kClickSlop = 3;
constexpr int kEdgeMargin = 4;

// The low bound wins when high is below low, a case that std::clamp leaves undefined.
int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Moves edge onto target when they are at most distance apart; 64-bit so that hostile
// coordinates cannot overflow the difference.
int SnapEdge(int edge, int target, int distance) {
    return std::llabs(static_cast<long long>(edge) - target) <= distance ? target : edge;
}

}  // namespace

// Half the denominator is added to the magnitude before dividing, and the sign is put back
// afterwards, so negative values round like positive ones. For 9 x 120 / 72: 1080 + 36 = 1116, and
// 1116 / 72 gives 15. The product is 64-bit, so two large ints cannot overflow it.
int MulDivRounded(int value, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude =
        (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Inverted rectangles count as empty too; ClipToArea relies on this, since clipping a rectangle
// that lies off the screen turns it inside out.
bool IsEmptyRect(const PixelRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The second corner is exclusive, so two equal points, or two on one row or column, span an empty
// rectangle.
PixelRect SpanRect(PixelPoint a, PixelPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Both axes must pass: a move of (2, 2) is a click, one of (3, 0) is a drag.
bool IsClickGesture(PixelPoint press, PixelPoint release) {
    return std::llabs(static_cast<long long>(release.x) - press.x) < kClickSlop &&
           std::llabs(static_cast<long long>(release.y) - press.y) < kClickSlop;
}

// The floor of 4 matters below 48 DPI and for a DPI of 0, where scaling alone would give too
// little or no reach.
int SnapDistance(int dpi) {
    return std::max(MulDivRounded(8, dpi, 96), 4);
}

PixelRect SnapSelection(PixelRect selection, const PixelRect* pressRect, int width, int height,
                        int distance) {
    // The window's edges come first and the screen's second, so the screen wins when both are
    // near, and the two pulls can add up. With distance 8 and width 1920, a right edge at 1905
    // goes to a window edge at 1912 and from there to 1920.
    if (pressRect != nullptr) {
        selection.left = SnapEdge(selection.left, pressRect->left, distance);
        selection.top = SnapEdge(selection.top, pressRect->top, distance);
        selection.right = SnapEdge(selection.right, pressRect->right, distance);
        selection.bottom = SnapEdge(selection.bottom, pressRect->bottom, distance);
    }
    selection.left = SnapEdge(selection.left, 0, distance);
    selection.top = SnapEdge(selection.top, 0, distance);
    selection.right = SnapEdge(selection.right, width, distance);
    selection.bottom = SnapEdge(selection.bottom, height, distance);
    // Edges too far outside to snap are still brought in. Each is clamped alone, so a selection
    // wholly beyond one side collapses to an empty rectangle there.
    selection.left = Clamp(selection.left, 0, width);
    selection.right = Clamp(selection.right, 0, width);
    selection.top = Clamp(selection.top, 0, height);
    selection.bottom = Clamp(selection.bottom, 0, height);
    return selection;
}

// The rectangle is changed even when the result is false, and may then be inverted; its
// coordinates are usable only after true.
bool ClipToArea(PixelRect* rect, int width, int height) {
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, width);
    rect->bottom = std::min(rect->bottom, height);
    return !IsEmptyRect(*rect);
}

// Picks the horizontal side first, then the vertical place of the box and read-out as a group, and
// last works out which screen pixels the box magnifies. At 96 DPI the box is 160 x 120 with a gap
// of 4.
MagnifierLayout PlaceMagnifier(PixelPoint mouse, int width, int height, int dpi,
                               int readoutWidth, int readoutHeight) {
    MagnifierLayout layout;
    const int w = MulDivRounded(160, dpi, 96);
    const int h = MulDivRounded(120, dpi, 96);
    const int gap = std::max(MulDivRounded(4, dpi, 96), 2);
    const int groupHeight = h + (readoutHeight > 0 ? gap + readoutHeight : 0);
    // Right of the pointer by half a box plus 24, else left of it by 24. On a 1920 wide screen at
    // 96 DPI, a pointer at 1000 puts the box at 1104; at 1800 the box would end at 2064, so it
    // goes to 1616.
    int x = mouse.x + w / 2 + 24;
    if (x + w > width - kEdgeMargin)
        x = mouse.x - w - 24;
    x = std::max(x, kEdgeMargin);
    // A read-out wider than the box slides left to stay on the screen; if it is wider than the
    // screen, the left margin wins.
    const int readoutX =
        std::max(kEdgeMargin, std::min(x, width - kEdgeMargin - readoutWidth));
    int y = 0;
    PixelPoint readoutAt = {readoutX, 0};
    const int belowTop = mouse.y + 24;
    const int aboveTop = mouse.y - 24 - groupHeight;
    if (belowTop + groupHeight <= height - kEdgeMargin) {
        y = belowTop;
        readoutAt.y = y + h + gap;
    } else if (aboveTop >= kEdgeMargin) {
        // The read-out is on top here, so the box ends 24 pixels above the pointer. With a 20
        // pixel read-out the group is 144 high: a pointer at y 950 gives a read-out at 782 and a
        // box from 806 to 926.
        readoutAt.y = aboveTop;
        y = aboveTop + groupHeight - h;
    } else {
        // Too short for the group above or below the pointer: the group beside it, level with
        // it as far as the screen allows, the read-out reaching away from the pointer.
        const int top = std::max(kEdgeMargin, std::min(mouse.y - groupHeight / 2,
                                                       height - kEdgeMargin - groupHeight));
        y = top;
        readoutAt.y = top + h + gap;
        // The wider of box and read-out decides whether a side has room, because both must clear
        // the pointer.
        const int span = std::max(w, readoutWidth);
        if (mouse.x + 24 + span <= width - kEdgeMargin) {
            x = mouse.x + 24;
            readoutAt.x = x;
        } else if (mouse.x - 24 - span >= kEdgeMargin) {
            x = mouse.x - 24 - w;
            // Right edges are aligned, so a read-out wider than the box grows away from the
            // pointer.
            readoutAt.x = x + w - readoutWidth;
        } else {
            // A screen narrower still: level with the box, on whichever side has room.
            readoutAt.y = y;
            readoutAt.x = x + w + gap;
            if (readoutAt.x + readoutWidth > width - kEdgeMargin && x - gap - readoutWidth >= 0)
                readoutAt.x = x - gap - readoutWidth;
        }
    }
    layout.box = {x, y, x + w, y + h};
    layout.readout = {readoutAt.x, readoutAt.y, readoutAt.x + readoutWidth,
                      readoutAt.y + readoutHeight};

    const int sourceWidth = w / kMagnifierZoom;
    const int sourceHeight = h / kMagnifierZoom;
    // w / 16 is half the source width, so this 16 is twice kMagnifierZoom and must change with it.
    // At 96 DPI the source is 20 x 15 pixels, starting 10 left of the pointer and 7 above it.
    layout.source = {mouse.x - w / 16, mouse.y - h / 16, mouse.x - w / 16 + sourceWidth,
                     mouse.y - h / 16 + sourceHeight};
    layout.clippedSource = layout.source;
    layout.hasSource = ClipToArea(&layout.clippedSource, width, height);
    if (layout.hasSource) {
        // The clipped part keeps its place in the box instead of moving to the corner. With the
        // pointer at x 3 the source starts at -7, so the zoomed pixels begin 7 x 8 = 56 pixels
        // into the box.
        const int zoomedLeft =
            x + (layout.clippedSource.left - layout.source.left) * kMagnifierZoom;
        const int zoomedTop = y + (layout.clippedSource.top - layout.source.top) * kMagnifierZoom;
        layout.zoomed = {
            zoomedLeft, zoomedTop,
            zoomedLeft + (layout.clippedSource.right - layout.clippedSource.left) * kMagnifierZoom,
            zoomedTop + (layout.clippedSource.bottom - layout.clippedSource.top) * kMagnifierZoom};
    }
    layout.crossCenter = {x + w / 2, y + h / 2};
    return layout;
}

ReadoutColor ReadoutColorOf(std::int32_t colorValue) {
    // Unsigned, so that the shifts bring in zeros for negative values. 0x00336699 gives red 153,
    // green 102, blue 51.
    const auto bits = static_cast<std::uint32_t>(colorValue);
    return {static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
            static_cast<int>((bits >> 16) & 0xFF)};
}

int FormatReadout(char* buffer, std::size_t capacity, PixelPoint screenPoint,
                  const ReadoutColor& color) {
    return BoundedFormat(buffer, capacity, "X:%d  Y:%d  RGB(%d,%d,%d)  #%02X%02X%02X",
                         screenPoint.x, screenPoint.y, color.red, color.green, color.blue,
                         static_cast<unsigned>(color.red), static_cast<unsigned>(color.green),
                         static_cast<unsigned>(color.blue));
}

SizeLabelPlacement PlaceSizeLabel(const PixelRect& selection, int height) {
    SizeLabelPlacement placement;
    placement.x = std::max(selection.left + 4, 4);
    // The label fits below as long as 30 pixels remain: on a 1080 high screen a bottom of 1050
    // puts the text at 1056, while 1051 sends it above. The shadow is one pixel lower in both
    // cases.
    if (selection.bottom + 30 > height) {
        placement.textY = selection.top - 26;
        placement.shadowY = selection.top - 25;
    } else {
        placement.textY = selection.bottom + 6;
        placement.shadowY = selection.bottom + 7;
    }
    return placement;
}

int FormatSizeLabel(char* buffer, std::size_t capacity, const PixelRect& selection) {
    return BoundedFormat(buffer, capacity, "%d x %d", selection.right - selection.left,
                         selection.bottom - selection.top);
}

int LabelFontHeight(int dpi) {
    // Negative because GDI reads a negative font height as the character height without internal
    // leading. 96 DPI gives -12, 120 DPI gives -15.
    return -MulDivRounded(9, dpi > 0 ? dpi : 96, 72);
}

}  // namespace Glimtak
