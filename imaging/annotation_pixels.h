#pragma once
// The pixel rules of the annotation renderer that need no GDI: size scaling, arrow-head
// geometry, and the mosaic and highlight loops over top-down BGRA memory.

#include <cstdint>

#include "imaging/annotation_payload.h"

namespace Glimtak {

// A view of top-down 32-bit pixels (bytes blue, green, red, alpha) owned elsewhere.
struct BgraPixels {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
};

// value × dpi / 96 rounded to nearest, halves away from zero; dpi 0 means 96.
int ScaleForDpi(int value, int dpi);

// The two arm start points of an arrow's open head; none for a zero-length arrow.
struct ArrowHead {
    bool present = false;
    PixelPoint first;   // (bx + ox, by - oy)
    PixelPoint second;  // (bx - ox, by + oy)
};
ArrowHead ComputeArrowHead(PixelPoint from, PixelPoint to, int dpi);

// Averages each cell × cell block of rect (clipped to the image) into one opaque colour.
void ApplyMosaic(BgraPixels image, PixelRect rect, int cell);

// Lays color (0xRRGGBB) over rect (clipped to the image) at 64/255, leaving it opaque.
void ApplyHighlight(BgraPixels image, PixelRect rect, std::uint32_t color);

// Maps commands drawn on a gridWidth × gridHeight preview onto an imageWidth × imageHeight
// capture: points scale by image / grid on each axis (rounded), and the returned dpi renders
// pens, arrow heads, text and mosaic cells at the horizontal factor. 96 when the sizes agree.
int MapCommandsToImage(AnnotationCommandList& list, int gridWidth, int gridHeight, int imageWidth,
                       int imageHeight);

}  // namespace Glimtak
