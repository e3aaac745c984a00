#pragma once
// Editing a selection on the overlay after it was dragged out: which part of it the pointer
// grabs, moving and resizing it (by pointer or keys) inside the virtual screen, and where the
// selection bar and the one-line hint go. Portable; positions are overlay client pixels.

#include <cstddef>
#include <cstdint>

#include "imaging/overlay_layout.h"

namespace Glimtak {

// What a press on the selection takes hold of: its inside (to move it), one of its edges or one
// of its corners (to resize it).
enum class SelectionPart {
    None,
    Inside,
    Left,
    Top,
    Right,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The eight handles drawn on a selection, corners first: top-left, top-right, bottom-left,
// bottom-right, then the middles of the left, top, right and bottom edges.
constexpr int kHandleCount = 8;
void SelectionHandleCenters(const PixelRect& selection, PixelPoint centers[kHandleCount]);

// Half the side of a drawn handle (its square is 2 x half + 1 pixels): 3 at 96 DPI, scaled.
int HandleHalfSize(int dpi);

// How far from an edge or corner a press still grabs it: 6 pixels at 96 DPI, scaled, at least 4.
int HandleReach(int dpi);

// The part under the point; corners win over edges and edges over the inside, so that even a
// selection a few pixels wide can be resized.
SelectionPart HitSelectionPart(const PixelRect& selection, PixelPoint point, int reach);

// The selection after the pointer moved by (dx, dy) while holding part of it, as held at the
// start of the gesture. Inside moves it whole, kept inside width x height at its size; an edge or
// corner moves those edges, clamped to the screen, and passes over the opposite edge (the
// rectangle turns over) without ever getting narrower or lower than 1 pixel.
// Snapping: a moved edge lands on an edge of window (may be null) or of the screen when it comes
// at most snapDistance near; a moved selection snaps whole, keeping its size. A negative
// snapDistance turns snapping off.
PixelRect DragSelectionPart(const PixelRect& start, SelectionPart part, int dx, int dy, int width,
                            int height, const PixelRect* window, int snapDistance);

enum class ArrowKey { Left, Up, Right, Down };

// An arrow key on the selection: moves it by 1 pixel (10 with Shift), kept on the screen; with
// Ctrl it resizes instead by moving the right edge (Left, Right) or the bottom edge (Up, Down),
// never below 1 pixel and never past the screen.
PixelRect NudgeSelection(const PixelRect& selection, ArrowKey key, bool shift, bool ctrl, int width,
                         int height);

// The buttons of the selection bar, in their order from left to right.
enum class BarButton { None = -1, Take = 0, Copy = 1, Save = 2 };
constexpr int kBarButtonCount = 3;

struct SelectionBarLayout {
    PixelRect bar;
    PixelRect sizeText;  // where the "W × H" text is drawn
    PixelRect buttons[kBarButtonCount];
};

// The bar beside the selection: below it, right-aligned with it; above it when there is no room
// below in area (the monitor it is on); inside its bottom-right corner when neither fits; always
// kept inside area horizontally and, where area is tall enough, vertically.
SelectionBarLayout PlaceSelectionBar(const PixelRect& selection, int sizeTextWidth,
                                     int buttonTextWidth, int textHeight, int dpi,
                                     const PixelRect& area);

BarButton BarButtonAt(const SelectionBarLayout& layout, PixelPoint point);

// Where the hint line of hintWidth x hintHeight goes in area: top centre, else bottom centre,
// else one of area's four corners, whichever first keeps clear of every rectangle to avoid (the
// selection with its handles, the pointer's surroundings, the bar). Empty when none is clear:
// the hint is then not shown rather than covering any of them.
PixelRect PlaceHint(int hintWidth, int hintHeight, const PixelRect& area, const PixelRect* avoid,
                    std::size_t avoidCount, int dpi);

// "#RRGGBB" of a colour value 0x00BBGGRR, as the C key copies it; -1 (no pixel) is white.
int FormatHexColor(char* buffer, std::size_t capacity, std::int32_t colorValue);

// "W × H" of the selection, its size in physical pixels.
int FormatSelectionSize(char* buffer, std::size_t capacity, const PixelRect& selection);

bool RectsOverlap(const PixelRect& a, const PixelRect& b);

}  // namespace Glimtak
