#pragma once
// Which parts of the overlay change from one frame to the next, so that a pointer move repaints
// (and copies to the window) only those: the old and new magnifier and read-out, and where the
// selection or the highlighted window moved, its outline, corner mark and size label. Portable.

#include <cstdint>
#include <vector>

#include "imaging/overlay_layout.h"

namespace Glimtak {

// Where one frame draws over the dimmed screen. Empty rectangles stand for absent elements.
struct OverlayFrameAreas {
    bool hasUndimmed = false;
    PixelRect undimmed;   // the selection or the highlighted window, shown at full brightness
    PixelRect frame[4];   // bands that cover its outline: top, bottom, left, right
    PixelRect corner;     // the selection's corner mark
    PixelRect label;      // the selection's size label
    PixelRect magnifier;  // with its frame
    PixelRect readout;
    PixelRect bar;        // the selection bar, redrawn when it moves or its text changes
    PixelRect hint;       // the hint line, likewise
    std::uint64_t barText = 0;
    std::uint64_t hintText = 0;
};

// rect grown by amount on every side (shrunk for a negative amount).
PixelRect Inflate(const PixelRect& rect, int amount);

// Four bands covering an outline drawn around rect: from inside pixels within it to outside
// pixels beyond it. All empty for an empty rect.
void OutlineBands(const PixelRect& rect, int inside, int outside, PixelRect bands[4]);

// The parts of a that are not in b, as up to four rectangles.
std::vector<PixelRect> Subtract(const PixelRect& a, const PixelRect& b);

// Every area whose pixels may differ between the two frames (rectangles may overlap). Elements
// with text or zoomed pixels that follow the pointer are repainted whenever they are shown, since
// their content changes even where their place does not; the bar and the hint only when their
// place or their text (told by barText and hintText) changed.
std::vector<PixelRect> ChangedAreas(const OverlayFrameAreas& before,
                                    const OverlayFrameAreas& after);

}  // namespace Glimtak
