#pragma once
// Geometry of the region selection overlay: gestures, snapping, and where the magnifier, the
// colour read-out and the size label go. Portable; all positions are overlay client pixels,
// which are the frozen screen image's pixels.

#include <cstddef>
#include <cstdint>

namespace Glimtak {

struct PixelPoint {
    int x = 0;
    int y = 0;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// value x numerator / denominator rounded half away from zero (the platform's MulDiv); -1 for a
// zero denominator.
int MulDivRounded(int value, int numerator, int denominator);

bool IsEmptyRect(const PixelRect& rect);

// The normalised rectangle spanned by two points.
PixelRect SpanRect(PixelPoint a, PixelPoint b);

// A release less than 3 pixels from the press in both directions is a click.
bool IsClickGesture(PixelPoint press, PixelPoint release);

// How far edges reach to snap: 8 pixels at 96 DPI, scaled, at least 4.
int SnapDistance(int dpi);

// Moves each edge onto the press window's edge (pressRect may be null) and then onto the screen
// edge when it is at most distance away, and keeps the result inside width x height.
PixelRect SnapSelection(PixelRect selection, const PixelRect* pressRect, int width, int height,
                        int distance);

// Clips rect to (0, 0, width, height); true if something remains.
bool ClipToArea(PixelRect* rect, int width, int height);

struct MagnifierLayout {
    PixelRect box;            // the zoomed view, w x h
    PixelRect source;         // the screen pixels it shows, before clipping
    bool hasSource = false;   // some of the source lies on the screen
    PixelRect clippedSource;  // that part
    PixelRect zoomed;         // where clippedSource lands in the box, 8 times larger
    PixelPoint crossCenter;
    PixelRect readout;        // the colour read-out, beside the box and never over it
};

constexpr int kMagnifierZoom = 8;

// The magnifier and its read-out of readoutWidth x readoutHeight form one group beside the
// pointer: below it with the read-out under the box, or, without room below, above it with the
// read-out over the box, so the box stays next to the pointer and the read-out never covers the
// box or the pointer. On a screen too short for either, the read-out goes to the box's side.
MagnifierLayout PlaceMagnifier(PixelPoint mouse, int width, int height, int dpi,
                               int readoutWidth = 0, int readoutHeight = 0);

struct ReadoutColor {
    int red = 255;
    int green = 255;
    int blue = 255;
};

// The components of a colour value 0x00BBGGRR; -1 (no pixel) reads as white.
ReadoutColor ReadoutColorOf(std::int32_t colorValue);

// "X:%d  Y:%d  RGB(%d,%d,%d)  #%02X%02X%02X" for a screen point and its colour.
int FormatReadout(char* buffer, std::size_t capacity, PixelPoint screenPoint,
                  const ReadoutColor& color);

struct SizeLabelPlacement {
    int x = 0;
    int textY = 0;
    int shadowY = 0;
};

// Below the selection, or above it when it would come closer than 30 pixels to the bottom.
SizeLabelPlacement PlaceSizeLabel(const PixelRect& selection, int height);

// "%d x %d" of the selection's width and height.
int FormatSizeLabel(char* buffer, std::size_t capacity, const PixelRect& selection);

// The label font's height for a DPI (9 points; 0 counts as 96).
int LabelFontHeight(int dpi);

}  // namespace Glimtak
