#pragma once
// The pixel rules of the annotation renderer that need no GDI: size scaling and the mosaic,
// highlight and blur loops over top-down BGRA memory.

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

// Averages each cell × cell block of rect (clipped to the image) into one opaque colour.
void ApplyMosaic(BgraPixels image, PixelRect rect, int cell);

// Lays color (0xRRGGBB) over rect (clipped to the image) at 64/255, leaving it opaque.
void ApplyHighlight(BgraPixels image, PixelRect rect, std::uint32_t color);

// Blur strengths run 1..20; the cell a strength averages first is 2 + 2 × strength pixels.
inline constexpr int kMinBlurStrength = 1;
inline constexpr int kMaxBlurStrength = 20;
int BlurCellSize(int strength);

// Blurs rect (clipped to the image) so that no detail finer than a cell survives, leaving it
// opaque. The page repeats these exact integer steps on its canvas, so both give the same bytes:
//  1. area = rect clipped to the image, w × h; strength clamped to 1..20;
//     cell = 2 + 2 × strength; columns = ceil(w / cell), rows = ceil(h / cell).
//  2. Down-sample: grid cell (i, j) covers area pixels [i·cell, min((i+1)·cell, w)) ×
//     [j·cell, min((j+1)·cell, h)); per channel (blue, green, red) its value is
//     floor((sum + floor(count / 2)) / count).
//  3. Smooth the grid with weights 1, 2, 1 along rows, then along columns (the second pass reads
//     the first pass's output); a neighbour beyond the grid is the nearest edge cell:
//     v = floor((left + 2 × centre + right + 2) / 4).
//  4. Up-sample: with d = 2 × cell, area pixel (x, y) (relative to the area's top-left) takes
//     u = 2x + 1 - cell; when u <= 0: i0 = i1 = 0, fx = 0; else i0 = floor(u / d),
//     fx = u mod d, i1 = i0 + 1, and when i1 >= columns: i0 = i1 = columns - 1, fx = 0.
//     The same on y gives j0, j1, fy. Per channel
//     v = floor((g(i0,j0)·(d-fx)·(d-fy) + g(i1,j0)·fx·(d-fy) + g(i0,j1)·(d-fx)·fy
//              + g(i1,j1)·fx·fy + floor(d² / 2)) / d²);
//     alpha becomes 255.
void ApplyBlur(BgraPixels image, PixelRect rect, int strength);

// Maps commands drawn on a gridWidth × gridHeight preview onto an imageWidth × imageHeight
// capture: points scale by image / grid on each axis (rounded), and the returned dpi renders
// pens, arrow heads, text and mosaic cells at the horizontal factor. 96 when the sizes agree.
int MapCommandsToImage(AnnotationCommandList& list, int gridWidth, int gridHeight, int imageWidth,
                       int imageHeight);

}  // namespace Glimtak
